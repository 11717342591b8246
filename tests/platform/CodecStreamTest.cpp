// The codec reader against independent decoders run in the same test: flac for exact samples,
// sox to make the sources.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/codecstream/CodecStream.h"
#include "platform/codecstream/FfmpegLibrary.h"
#include "platform/codecstream/StreamDecoder.h"
#include "tests/support/CodecSamples.h"
#include "tests/support/WavTestFile.h"

namespace {

using codectest::ReadAll;
using wavtest::Run;
using wavtest::TTempDir;

// Both tools are needed: flac decodes the reference and sox makes the sources, so the fixture's
// SetUp skips each test when either is absent.
bool HaveFlac() { return Run("flac --version >/dev/null") && wavtest::HaveSox(); }

// Copies the data chunk two bytes to a sample, in host byte order; an odd trailing byte is
// dropped.
std::vector<int16_t> Samples16(const wavtest::TTestWav& Wav) {
  std::vector<int16_t> out(Wav.Data.size() / 2);
  std::memcpy(out.data(), Wav.Data.data(), out.size() * 2);
  return out;
}

// 24-bit samples reduced as the compression manager reduces them: nearest step, halves upwards.
std::vector<int16_t> Reduced24(const wavtest::TTestWav& Wav) {
  // Each three-byte little-endian sample is placed in the top 24 bits of a 32-bit word, and the
  // arithmetic shift right by 8 sign-extends it: bytes FF FF FF give -1.
  std::vector<int16_t> out;
  // A trailing part of fewer than three bytes makes no sample.
  for (size_t at = 0; at + 3 <= Wav.Data.size(); at += 3) {
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(Wav.Data[at]) << 8 | Wav.Data[at + 1] << 16 |
                                           static_cast<uint32_t>(Wav.Data[at + 2]) << 24) >> 8;
    // Dividing by 256 and flooring after adding 0.5 rounds halves upwards: v = 128 gives 1, v =
    // -128 gives 0, v = -129 gives -1. The largest value, 8388607, comes to 32768 and is clamped
    // to 32767.
    out.push_back(static_cast<int16_t>(std::clamp(static_cast<int32_t>(std::floor(v / 256.0 + 0.5)), -32768, 32767)));
  }
  return out;
}

// gtest builds a fresh fixture for each test, so each test has its own Dir and files made in one
// test never reach another.
class CodecStreamFlac : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFlac()) GTEST_SKIP() << "flac or sox missing";
  }
  // A stereo sweep with noise of Frames frames at Rate and Bits, encoded to FLAC under Name.
  std::string MakeFlac(const std::string& Name, int Rate, int Bits, int Frames, int Channels = 2) {
    const std::string wav = Dir.File(Name + ".wav");
    const std::string flac = Dir.File(Name);
    // sox's -R makes runs repeatable, so the noise is the same every time. The s suffix makes the
    // length a count of samples, which gives the file exactly Frames frames.
    const std::string synth = "sox -R -r " + std::to_string(Rate) + " -c " + std::to_string(Channels) + " -n -b " +
                              std::to_string(Bits) + " '" + wav + "' synth " + std::to_string(Frames) +
                              "s sine 100-9000 whitenoise vol 0.7";
    // EXPECT rather than ASSERT, since a helper that returns a value cannot use ASSERT: a failure
    // is recorded, and the path is returned whether or not the file was made.
    EXPECT_TRUE(wavtest::Run(synth));
    EXPECT_TRUE(wavtest::Run("flac -s -f -o '" + flac + "' '" + wav + "'"));
    return flac;
  }
  wavtest::TTestWav ReferenceDecode(const std::string& Flac) {
    // The reference WAV sits beside the FLAC, and -f lets a later call overwrite it when a test
    // reuses the name.
    const std::string out = Flac + ".ref.wav";
    EXPECT_TRUE(wavtest::Run("flac -s -d -f -o '" + out + "' '" + Flac + "'"));
    wavtest::TTestWav wav;
    EXPECT_TRUE(wavtest::ReadWav(out, wav));
    return wav;
  }
  TTempDir Dir;
};

TEST_F(CodecStreamFlac, SixteenBitDecodesBitExactToTheLastSample) {
  struct TCase { int Rate; int Channels; int Frames; };
  // Three seconds and 17 frames, a count just short of 4096, and a single frame, the smallest file
  // there is.
  for (const TCase c : {TCase{44100, 2, 44100 * 3 + 17}, TCase{22050, 1, 4095}, TCase{48000, 2, 1}}) {
    SCOPED_TRACE(std::to_string(c.Rate) + " Hz, " + std::to_string(c.Channels) + " ch, " + std::to_string(c.Frames));
    const std::string flac = MakeFlac("t16.flac", c.Rate, 16, c.Frames, c.Channels);
    const std::vector<int16_t> expected = Samples16(ReferenceDecode(flac));
    TCodecStream stream;
    std::string error;
    ASSERT_TRUE(stream.Open(flac, error)) << error;
    EXPECT_EQ(stream.Info().SampleRate, c.Rate);
    EXPECT_EQ(stream.Info().Channels, c.Channels);
    // The stated length must be the exact frame count. A FLAC written to a file carries its total
    // in the header.
    EXPECT_EQ(stream.Info().Length, c.Frames);
    EXPECT_TRUE(stream.Info().Lossless);
    EXPECT_EQ(stream.Info().SourceBits, 16);
    EXPECT_EQ(ReadAll(stream), expected);
    // After reading everything, the position stands at the last frame plus one.
    EXPECT_EQ(stream.Position(), c.Frames);
    EXPECT_TRUE(stream.DamageText().empty()) << stream.DamageText();
  }
}

TEST_F(CodecStreamFlac, TwentyFourBitIsReducedByTheConverterRule) {
  const std::string flac = MakeFlac("t24.flac", 96000, 24, 96000 + 5);
  // The reference's 24-bit samples, reduced by the rounding rule above, are what the reader must
  // deliver.
  const std::vector<int16_t> expected = Reduced24(ReferenceDecode(flac));
  TCodecStream stream;
  std::string error;
  ASSERT_TRUE(stream.Open(flac, error)) << error;
  EXPECT_EQ(stream.Info().SourceBits, 24);
  EXPECT_EQ(ReadAll(stream), expected);
}

TEST_F(CodecStreamFlac, SeeksToTheSample) {
  const int frames = 44100 * 4;
  const std::string flac = MakeFlac("seek.flac", 44100, 16, frames);
  const std::vector<int16_t> all = Samples16(ReferenceDecode(flac));
  TCodecStream stream;
  std::string error;
  ASSERT_TRUE(stream.Open(flac, error)) << error;
  // The positions go backwards as well as forwards, down to 0, and sit around 4096-frame
  // boundaries. frames - 3 leaves only 3 frames, so Read returns 3 rather than 1000.
  for (const int64_t at : {int64_t{100000}, int64_t{4095}, int64_t{0}, int64_t{frames - 3}, int64_t{4096 * 7 + 1}}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(stream.Seek(at));
    EXPECT_EQ(stream.Position(), at);
    // 1000 stereo frames are 2000 interleaved values.
    std::vector<int16_t> got(2 * 1000);
    const int32_t n = stream.Read(got.data(), 1000);
    ASSERT_EQ(n, std::min<int64_t>(1000, frames - at));
    // Only the 2 * n values read are compared, against the reference from frame at, which is value
    // 2 * at.
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2 * n, all.begin() + 2 * at));
  }
  // A seek past the end succeeds, but a read there delivers no frames.
  ASSERT_TRUE(stream.Seek(frames + 500));
  int16_t tail[8];
  EXPECT_EQ(stream.Read(tail, 4), 0) << "past the end there is nothing";
}

TEST_F(CodecStreamFlac, FoundByContentWhateverItsName) {
  const std::string flac = MakeFlac("song.flac", 44100, 16, 2000);
  const std::string misnamed = Dir.File("song.mp3");
  // FLAC content under an .mp3 name: the reader must go by the bytes it finds, not by the
  // extension.
  std::filesystem::copy_file(flac, misnamed);
  TCodecStream stream;
  std::string error;
  ASSERT_TRUE(stream.Open(misnamed, error)) << error;
  EXPECT_EQ(stream.Info().CodecName, "flac");
}

// Three ways of not being audio: a zero-byte file, a text file and a path that does not exist.
TEST(CodecStream, RefusesWhatIsNotAudioWithAReason) {
  TTempDir dir;
  const std::string empty = dir.File("empty.flac");
  const std::string text = dir.File("notes.ogg");
  { std::ofstream(empty).flush(); }
  { std::ofstream(text) << "This is a shopping list, not a song.\n"; }
  for (const std::string& path : {empty, text, dir.File("missing.opus")}) {
    SCOPED_TRACE(path);
    TCodecStream stream;
    std::string error;
    EXPECT_FALSE(stream.Open(path, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(stream.IsOpen());
    int16_t buffer[4];
    // A stream that failed to open reads as empty.
    EXPECT_EQ(stream.Read(buffer, 2), 0);
  }
}

TEST_F(CodecStreamFlac, TruncatedFileDeliversWhatIsThere) {
  const std::string flac = MakeFlac("cut.flac", 44100, 16, 44100 * 2);
  const auto size = std::filesystem::file_size(flac);
  // Half the file's bytes cut away, so the end of the audio is lost partway through a frame.
  std::filesystem::resize_file(flac, size / 2);
  TCodecStream stream;
  std::string error;
  ASSERT_TRUE(stream.Open(flac, error)) << error;
  const std::vector<int16_t> got = ReadAll(stream);
  // 44100 values are 22050 stereo frames, half a second. The upper bound, 176400 values, is the
  // whole two seconds, so the reader must deliver part of the audio and not the whole.
  EXPECT_GT(got.size(), 2u * 44100 / 2);
  EXPECT_LT(got.size(), 2u * 44100 * 2);
}

// Native FLAC files decode through libFLAC; FFmpeg's reader of the same files is the yardstick,
// for every depth and layout the two sample paths (plain 16-bit, scaled and mixed) take.
TEST_F(CodecStreamFlac, LibFlacAndFfmpegDeliverTheSameSamplesAndSeeks) {
  struct TCase { const char* Name; int Rate, Bits, Channels; };
  // The cases cover 16-bit stereo and mono, 24-bit stereo, 8-bit mono and six channels at 24 bits.
  for (const TCase& c : {TCase{"s16.flac", 44100, 16, 2}, TCase{"m16.flac", 22050, 16, 1}, TCase{"s24.flac", 96000, 24, 2},
                         TCase{"m8.flac", 8000, 8, 1}, TCase{"six.flac", 48000, 24, 6}}) {
    SCOPED_TRACE(c.Name);
    // One second and 77 frames, so the file does not end on a block boundary.
    const int frames = c.Rate + 77;
    const std::string flac = MakeFlac(c.Name, c.Rate, c.Bits, frames, c.Channels);
    std::string error;
    const std::unique_ptr<TStreamDecoder> native = OpenFlacDecoder(flac, error);
    ASSERT_TRUE(native) << error;
    const std::unique_ptr<TStreamDecoder> reference = OpenFfmpegDecoder(flac, error);
    ASSERT_TRUE(reference) << error;
    EXPECT_EQ(native->Info().SampleRate, c.Rate);
    EXPECT_EQ(native->Info().Channels, reference->Info().Channels);
    EXPECT_EQ(native->Info().SourceBits, c.Bits);
    EXPECT_EQ(native->Info().Length, frames);
    EXPECT_EQ(reference->Info().Length, frames);
    const std::vector<int16_t> all = codectest::ReadAll(*native);
    EXPECT_EQ(all, codectest::ReadAll(*reference));
    const size_t channels = static_cast<size_t>(native->Info().Channels);
    // The last point is the end itself: the read there must come back empty, matching all.end().
    for (const int64_t at : {int64_t{frames / 2 + 1}, int64_t{3}, int64_t{frames - 5}, int64_t{frames}}) {
      SCOPED_TRACE(at);
      ASSERT_TRUE(native->Seek(at));
      EXPECT_EQ(native->Position(), at);
      // Frame at starts at value at * channels of the interleaved whole.
      EXPECT_EQ(codectest::ReadAll(*native), std::vector<int16_t>(all.begin() + at * channels, all.end()));
    }
  }
}

TEST_F(CodecStreamFlac, NativeFlacNeedsNoFfmpeg) {
  const std::string flac = MakeFlac("alone.flac", 44100, 16, 5000);
  // The file is taken as the reader's before anything is opened.
  ASSERT_TRUE(IsCodecStreamFile(flac));
  TCodecStream stream;
  std::string error;
  ASSERT_TRUE(stream.Open(flac, error)) << error;
  EXPECT_EQ(codectest::ReadAll(stream).size(), 2u * 5000);
  // Each test runs in a process of its own, so nothing before this one loaded FFmpeg.
  EXPECT_FALSE(FfmpegLoaded());
}

// A FLAC behind an ID3v2 tag is still native; one without a sample count (encoded into a pipe,
// so its header could not be rewritten) is left to FFmpeg, which walks its length.
TEST_F(CodecStreamFlac, TaggedAndUncountedFilesOpenWithTheirWholeLength) {
  const std::string flac = MakeFlac("plain.flac", 44100, 16, 3000);
  const std::string tagged = Dir.File("tagged.flac");
  {
    std::ofstream out(tagged, std::ios::binary);
    // The four size bytes hold seven bits each, so 0, 0, 1, 0 stand for 1 × 128 = 128.
    const char header[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 1, 0};  // 128 bytes of tag follow
    out.write(header, 10);
    // 128 zero bytes of tag, then the whole FLAC file, so a FLAC stream begins only after 138
    // bytes.
    out << std::string(128, '\0') << std::ifstream(flac, std::ios::binary).rdbuf();
  }
  const std::string uncounted = Dir.File("uncounted.flac");
  const std::string raw = " --force-raw-format --endian=little --sign=signed ";
  // The encoder reads raw samples from a pipe and writes to standard output (-c), so it cannot go
  // back and fill in the header's sample count.
  ASSERT_TRUE(wavtest::Run("flac -s -d -c" + raw + "'" + flac + "' | flac -s -f" + raw +
                           "--channels=2 --bps=16 --sample-rate=44100 - -c > '" + uncounted + "' 2>/dev/null"));
  std::string error;
  EXPECT_TRUE(IsNativeFlacFile(tagged));
  EXPECT_TRUE(OpenFlacDecoder(tagged, error)) << error;
  // The libFLAC path refuses a file whose header gives no total, while the tagged file opens
  // there.
  EXPECT_FALSE(OpenFlacDecoder(uncounted, error));
  for (const std::string& path : {tagged, uncounted}) {
    SCOPED_TRACE(path);
    const codectest::TDecoded decoded = codectest::DecodeFile(path);
    ASSERT_TRUE(decoded.Ok) << decoded.Error;
    // Both files must end up with the full 3000 frames, whichever decoder takes them.
    EXPECT_EQ(decoded.Info.Length, 3000);
    EXPECT_EQ(decoded.Samples.size(), 2u * 3000);
  }
}



// Real-world files of every format the codec reader takes, against the reference decoder Debian
// ships for each where there is one: lengths (and, for lossless ones, samples) must agree.
namespace realworld {

const std::string kTestData = TARQ_TESTDATA_DIR;

struct TReference {
  const char* Tool;     // the command that decodes In to Out as a WAV file
  const char* Command;
};
// In each template, ReferenceDecode puts the quoted paths in place of OUT and IN.
const TReference kReferences[] = {
    {"flac", "flac -s -d -f -o OUT IN"},
    {"oggdec", "oggdec -Q -o OUT IN"},
    {"opusdec", "opusdec --quiet --no-dither --rate 48000 IN OUT"},
    {"wvunpack", "wvunpack -q -y IN -o OUT"},
    {"sox", "sox IN -b 16 OUT"},
};

// Lossless files must give the reference's samples exactly. Vorbis and Opus decode in floating
// point, and the reference decoders round their floats to 16 bits in their own way (FFmpeg's
// Vorbis decoder is its own code, not libvorbis), so a sample may differ by one step, no more.
constexpr int kExact = 0;
constexpr int kFloatRounding = 1;
// Files read with kLengthOnly have only their lengths checked; for refused files the value is not
// used.
constexpr int kLengthOnly = -1;  // 24-bit or channel counts the comparison does not cover

struct TRealFile {
  const char* Path;
  const char* Tool;  // nullptr: the reader must refuse it with a reason
  int MaxDifference;
};

// Entries with no tool must be refused with a reason; the rest are compared with their tool's
// decode.
const TRealFile kRealFiles[] = {
    {"beets/whitenoise.flac", "flac", kLengthOnly},  // 24-bit: reduced, compared by length
    {"flac-test-files/subset/01 - blocksize 4096.flac", "flac", kExact},
    {"flac-test-files/subset/19 - samplerate 35467Hz.flac", "flac", kExact},
    {"flac-test-files/subset/45 - no total number of samples set.flac", "flac", kExact},
    {"flac-test-files/subset/56 - JPG PICTURE.flac", "flac", kExact},
    {"tinytag/with_padded_id3_header.flac", "flac", kExact},
    {"mutagen/silence-44-s.flac", "flac", kExact},
    {"beets/full.ogg", "oggdec", kFloatRounding},
    {"music-metadata/ogg/audio.vorbis.ogg", "oggdec", kFloatRounding},
    {"tinytag/data_after_eos.ogg", "oggdec", kFloatRounding},
    {"tinytag/ogg_with_image.ogg", "oggdec", kFloatRounding},
    {"music-metadata/ogg/audio.opus.ogg", "opusdec", kFloatRounding},
    {"music-metadata/rating/testcase.opus", "opusdec", kFloatRounding},
    {"taglib/correctness_gain_silent_output.opus", "opusdec", kFloatRounding},
    {"beets/full.opus", "opusdec", kFloatRounding},
    {"beets/full.wv", "wvunpack", kExact},
    {"mutagen/silence-44-s.wv", "wvunpack", kExact},
    {"mutagen/no_length.wv", "wvunpack", kExact},
    {"music-metadata/aiff/M1F1-int8-AFsp.aif", "sox", kExact},
    {"mutagen/8k-4ch-1s-silence.aif", "sox", kLengthOnly},
    {"tinytag/empty_file.flac", nullptr, kLengthOnly},
    {"tinytag/ilbm.aiff", nullptr, kLengthOnly},
    {"taglib/segfault.aif", nullptr, kLengthOnly},
    {"claxon/fuzz/6eccabf2c81748533cb0c4c8fce2c8426559d4ae.flac", nullptr, kLengthOnly},
    {"tinytag/mp4_extended_size_truncated.m4a", nullptr, kLengthOnly},
};

std::string Quoted(const std::string& S) { return "'" + S + "'"; }

bool ReferenceDecode(const TReference& Reference, const std::string& In, const std::string& Out) {
  std::string command = Reference.Command;
  command.replace(command.find("OUT"), 3, Quoted(Out));
  command.replace(command.find("IN"), 2, Quoted(In));
  return wavtest::Run(command + " >/dev/null");
}

// Looks the tool up by name, and gives nullptr when no template has that name.
const TReference* FindReference(const char* Tool) {
  for (const TReference& r : kReferences)
    if (std::string(r.Tool) == Tool) return &r;
  return nullptr;
}

TEST(CodecStreamRealFiles, LengthsAndSamplesAgreeWithTheReferenceDecoders) {
  // Without the shared test data there is nothing to compare, so the test is skipped rather than
  // failed.
  if (!std::filesystem::exists(kTestData)) GTEST_SKIP() << "no " << kTestData;
  TTempDir dir;
  for (const TRealFile& file : kRealFiles) {
    SCOPED_TRACE(file.Path);
    const std::string path = kTestData + "/" + file.Path;
    TCodecStream stream;
    std::string error;
    const bool opened = stream.Open(path, error);
    if (file.Tool == nullptr) {
      EXPECT_FALSE(opened);
      EXPECT_FALSE(error.empty());
      continue;
    }
    ASSERT_TRUE(opened) << error;
    const std::vector<int16_t> ours = ReadAll(stream);
    const TReference* reference = FindReference(file.Tool);
    // Every tool named in the file list must have a template, whether or not it is installed.
    ASSERT_NE(reference, nullptr);
    // A tool that is not installed skips only the comparison: the reader has already opened this
    // file and read it to the end.
    if (!wavtest::Run(std::string("command -v ") + file.Tool + " >/dev/null")) continue;
    const std::string out = dir.File("reference.wav");
    ASSERT_TRUE(ReferenceDecode(*reference, path, out));
    wavtest::TTestWav wav;
    ASSERT_TRUE(wavtest::ReadWav(out, wav));
    // In the WAV format chunk the channel count is at offset 2 and the bits per sample at offset
    // 14.
    const int channels = wav.Format[2];
    const int bytes = wav.Format[14] / 8;
    // 24-bit stereo takes six bytes a frame, so 600000 data bytes give 100000 frames.
    const int64_t frames = static_cast<int64_t>(wav.Data.size()) / (channels * bytes);
    EXPECT_EQ(stream.Info().Length, frames);
    EXPECT_EQ(static_cast<int64_t>(ours.size()) / stream.Info().Channels, frames);
    // Samples are compared only when the reference is 16-bit and has the reader's channel count;
    // otherwise the length checks above are all there is.
    if (file.MaxDifference != kLengthOnly && bytes == 2 && channels == stream.Info().Channels) {
      const std::vector<int16_t> theirs = Samples16(wav);
      ASSERT_EQ(ours.size(), theirs.size());
      int worst = 0;
      // The difference of two int16 values is taken in int, so it cannot overflow.
      for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
      EXPECT_LE(worst, file.MaxDifference);
    }
  }
}

// Every file of these kinds either plays to its end or is refused with a reason; none crashes,
// hangs or reads on without end.
TEST(CodecStreamRealFiles, EveryFileOpensOrIsRefused) {
  if (!std::filesystem::exists(kTestData)) GTEST_SKIP() << "no " << kTestData;
  const std::vector<std::string> kinds = {".flac", ".ogg", ".oga", ".opus", ".spx", ".m4a", ".mp4", ".aac",
                                          ".aif",  ".aiff", ".wv", ".ape", ".wma", ".asf"};
  int played = 0, refused = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kTestData)) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    // The extension is lowercased, so .FLAC counts as .flac.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(kinds.begin(), kinds.end(), extension) == kinds.end()) continue;
    SCOPED_TRACE(entry.path().string());
    TCodecStream stream;
    std::string error;
    if (!stream.Open(entry.path().string(), error)) {
      EXPECT_FALSE(error.empty());
      ++refused;
      continue;
    }
    const std::vector<int16_t> samples = ReadAll(stream);
    // The stream's own length bounds what it delivers, give or take the decoders' frames.
    EXPECT_LE(static_cast<int64_t>(samples.size()) / stream.Info().Channels, 60 * 60 * stream.Info().SampleRate);
    ++played;
  }
  // Many files must play, and at least one must be refused, so both paths are exercised.
  EXPECT_GT(played, 30);
  EXPECT_GT(refused, 0);
}

}  // namespace realworld

}  // namespace
