#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/Errors.h"
#include "platform/mpegdec/PlainDecode.h"
#include "platform/mpegdec/RiffWave.h"
#include "sources/AudioFile.h"
#include "sources/MMMPEGFile.h"
#include "sources/MpegProbes.h"
#include "tests/sources/MpegFixtures.h"
#include "tests/support/WavTestFile.h"

namespace {

namespace fs = std::filesystem;

// The MPEG streams under Root by their names; with WithWaves also the WAVE files that carry
// MPEG audio.
std::vector<std::string> MpegFilesUnder(const fs::path& Root, bool WithWaves = false) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(Root)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool stream = ext == ".mp3" || ext == ".bit" || ext == ".mp2";
    const bool wave = WithWaves && ext == ".wav" && IsMpegWaveTag(ReadRiffWave(entry.path().string()).FormatTag);
    if (stream || wave) out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct TReferenceDecode {
  int64_t Frames = 0;  // sample frames; 0 when mpg123 decodes nothing
  int Rate = 0;
};

std::string Quoted(const std::string& Text) {
  std::string out = "'";
  for (char c : Text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What the mpg123 program decodes a file to, encoder delay and padding kept.
TReferenceDecode Mpg123Reference(const std::string& Name, const std::string& Scratch) {
  fs::remove(Scratch);
  wavtest::Run("mpg123 -q --no-gapless -w " + Quoted(Scratch) + " " + Quoted(Name));
  TReferenceDecode reference;
  wavtest::TTestWav wav;
  if (!wavtest::ReadWav(Scratch, wav)) return reference;
  const int block = wav.Format[12] | wav.Format[13] << 8;
  reference.Rate = static_cast<int>(wavtest::Le32(wav.Format.data() + 4));
  reference.Frames = block > 0 ? static_cast<int64_t>(wav.Data.size()) / block : 0;
  return reference;
}

int64_t DecodedSamples(TMMMPEGFile& File) {
  std::vector<uint8_t> buffer(16384);
  int64_t bytes = 0;
  for (;;) {
    const int32_t n = File.ReadDataBytes(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (n <= 0) break;
    bytes += n;
  }
  return bytes / File.PWaveFormat()->nBlockAlign;
}

// The file without its leading ID3v2 tag (as its header sizes it), or empty without one.
std::vector<uint8_t> WithoutLeadingId3v2(const std::vector<uint8_t>& Bytes) {
  if (Bytes.size() < 10 || Bytes[0] != 'I' || Bytes[1] != 'D' || Bytes[2] != '3') return {};
  size_t end = 10 + ((Bytes[6] & 0x7F) << 21 | (Bytes[7] & 0x7F) << 14 | (Bytes[8] & 0x7F) << 7 | (Bytes[9] & 0x7F));
  if ((Bytes[5] & 0x10) != 0) end += 10;
  if (end >= Bytes.size()) return {};
  return std::vector<uint8_t>(Bytes.begin() + static_cast<std::ptrdiff_t>(end), Bytes.end());
}

TEST(MpegTestDataTest, EveryFileOpensOrIsRefusedWithTheLibrarysText) {
  const fs::path root(TARQ_TESTDATA_DIR);
  if (!fs::is_directory(root)) GTEST_SKIP() << "no test data at " << root;
  TMpegFixtures scratch;
  int opened = 0;
  int refused = 0;
  int stripped = 0;
  for (const std::string& name : MpegFilesUnder(root)) {
    SCOPED_TRACE(name);
    TMMMPEGFile file;
    try {
      file.SetFileName(name);
    } catch (const EMMMpegError& e) {
      ++refused;
      EXPECT_FALSE(std::string(e.what()).empty());
      EXPECT_FALSE(IsMpegFile(name));
      EXPECT_TRUE(file.Empty());
      continue;
    }
    ++opened;
    EXPECT_TRUE(IsMpegFile(name));
    const int32_t frames = file.Frames();
    const int64_t samplesPerFrame = std::llround(file.GetFileInfo().TimePerFrame * file.PlayBackRate() / 1000.0);
    file.OpenFile();
    const int64_t samples = DecodedSamples(file);
    file.CloseFile();
    // After a scan the count is what decoding delivers (a stream that changes its format on
    // the way delivers converted samples, which are not whole frames).
    file.ScanFile(true, 0, nullptr);
    if (samples % samplesPerFrame == 0) {
      EXPECT_EQ(file.Frames(), samples / samplesPerFrame);
    }

    // The same audio without the tag in front has the same frame count.
    const std::vector<uint8_t> audio = WithoutLeadingId3v2(ReadFileBytes(name));
    if (audio.empty()) continue;
    const std::string copy = scratch.Path("untagged.mp3");
    WriteFileBytes(copy, audio);
    TMMMPEGFile untagged;
    try {
      untagged.SetFileName(copy);
    } catch (const EMMMpegError&) {
      continue;  // the tag's size was wrong: what is left is not the same audio
    }
    untagged.OpenFile();
    if (DecodedSamples(untagged) != samples) continue;
    ++stripped;
    EXPECT_EQ(frames, untagged.Frames());
  }
  std::printf("%d files opened, %d refused, %d compared without their ID3v2 tag\n", opened, refused, stripped);
  EXPECT_GT(opened, 0);
}

// The length a file is listed with is the length the mpg123 program decodes, to within one
// frame, whatever headers, tags and damage the file has; what it decodes nothing of may be
// refused. Where the program itself parts from libmpg123 (it stops or resamples at a stream
// that changes its rate or layer on the way), the length is what libmpg123 alone decodes.
TEST(MpegTestDataTest, EveryLengthIsTheDecodedLengthWithinOneFrame) {
  const fs::path root(TARQ_TESTDATA_DIR);
  if (!fs::is_directory(root)) GTEST_SKIP() << "no test data at " << root;
  if (!wavtest::Run("command -v mpg123 >/dev/null")) GTEST_SKIP() << "mpg123 is needed as the reference decoder";
  wavtest::TTempDir scratch;
  int compared = 0;
  int refused = 0;
  std::vector<std::string> programDiffers;
  for (const std::string& name : MpegFilesUnder(root, true)) {
    SCOPED_TRACE(name);
    const TReferenceDecode reference = Mpg123Reference(name, scratch.File("reference.wav"));
    TMMAudioFileInfo song;
    TMpegFileInfo info{};
    if (!GetMpegFileInfo(name, info)) {
      EXPECT_EQ(reference.Frames, 0) << "refused, but mpg123 decodes it";
      ++refused;
      continue;
    }
    ASSERT_TRUE(GetAudioFileInfo(name, song));
    ++compared;
    const int64_t samplesPerFrame = std::llround(info.TimePerFrame * info.PlaybackRate / 1000.0);
    const int64_t ours = static_cast<int64_t>(info.Frames) * samplesPerFrame;
    const double oursMs = static_cast<double>(ours) * 1000.0 / info.PlaybackRate;
    EXPECT_NEAR(song.Length, oursMs, 1.0);
    const bool sameRate = reference.Frames == 0 || reference.Rate == info.PlaybackRate;
    if (sameRate && std::llabs(ours - reference.Frames) <= samplesPerFrame) continue;
    const int channels = info.Mode == smSingleChannel ? 1 : 2;
    const int64_t alone = Mpg123PlainDecode(name, nullptr) / (2 * channels);
    const bool programParts = !sameRate || std::llabs(alone - reference.Frames) > samplesPerFrame;
    EXPECT_TRUE(programParts) << ours << " samples against " << reference.Frames;
    EXPECT_LE(std::llabs(ours - alone), samplesPerFrame) << ours << " samples against libmpg123's " << alone;
    programDiffers.push_back(fs::path(name).filename().string());
  }
  std::printf("%d lengths compared, %d files refused; libmpg123 alone for:", compared, refused);
  for (const std::string& name : programDiffers) std::printf(" %s", name.c_str());
  std::printf("\n");
  EXPECT_GT(compared, 90);
  // Only a handful of damaged or spliced streams may part the two.
  EXPECT_LE(programDiffers.size(), 8u);
}

}  // namespace
