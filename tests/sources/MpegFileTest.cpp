/*
 * Checks TMMMPEGFile and the probe functions on encoded fixtures. It covers the information
 * record, an empty component's defaults, change notification, channel modes, seeking, ID3 tags,
 * frame counts of VBR and headerless files, WAVE-wrapped streams, refused inputs, the decode hook,
 * Assign, and cut or damaged files. ReadRest and DecodeFile produce a straight decode, which is
 * the reference most checks compare against. Fixtures are made once per suite, and each test is
 * skipped when sox or lame is missing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/Errors.h"
#include "sources/MMMPEGFile.h"
#include "sources/MpegProbes.h"
#include "tests/sources/MpegFixtures.h"

namespace {

// Everything the decoder delivers from its current position to the end.
std::vector<uint8_t> ReadRest(TMMMpeg& Mpeg, int32_t Chunk = 5000) {
  // Reads Chunk bytes at a time until ReadDataBytes returns zero or less. Odd sizes such as 3001
  // show that reads need not line up with frames.
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(static_cast<size_t>(Chunk));
  for (;;) {
    const int32_t n = Mpeg.ReadDataBytes(buffer.data(), Chunk);
    if (n <= 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  }
  return out;
}

std::vector<uint8_t> DecodeFile(const std::string& Name, TChannelMode Mode = cmBoth) {
  // A fresh component per call. The channel mode is set before the file, so the decoded format
  // already follows it.
  TMMMPEGFile file;
  file.SetChannelMode(Mode);
  file.SetFileName(Name);
  file.OpenFile();
  return ReadRest(file.Mpeg());
}

class MpegFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Fixtures = new TMpegFixtures(); }
  static void TearDownTestSuite() {
    delete Fixtures;
    Fixtures = nullptr;
  }
  void SetUp() override {
    if (!Fixtures->Available()) GTEST_SKIP() << "sox and lame are needed to make MP3 fixtures";
  }
  // Encode returns an existing file by name, so these helpers encode each fixture only once per
  // suite.
  static std::string Cbr44Stereo() { return Fixtures->Encode("cbr44s.mp3", 44100, 2, 3.0, "-b 128 -m s"); }
  static std::string Vbr44() { return Fixtures->Encode("vbr44.mp3", 44100, 2, 3.0, "-V 2 -m j"); }
  static std::string Cbr44NoInfo() { return Fixtures->Encode("cbr44t.mp3", 44100, 2, 3.0, "-t -b 128 -m j"); }

  static TMpegFixtures* Fixtures;
};

TMpegFixtures* MpegFileTest::Fixtures = nullptr;

// Expected values for one fixture. BitRate is 0 for the variable-rate case.
struct TInfoCase {
  const char* Name;
  int Rate;
  int Channels;
  const char* Lame;
  TMpegVersion Version;
  int BitRate;
  TSampleMode Mode;
  int SamplesPerFrame;
};

TEST_F(MpegFileTest, InformationRecordDescribesEachKindOfStream) {
  // MPEG-1 rates give 1152 samples per frame. The MPEG-2 LSF rates 16000, 22050 and 24000 give
  // 576.
  const TInfoCase cases[] = {
      {"cbr44s.mp3", 44100, 2, "-b 128 -m s", v1, 128, smStereo, 1152},
      {"cbr22m.mp3", 22050, 1, "-b 64 -m m", v2LSF, 64, smSingleChannel, 576},
      {"vbr44.mp3", 44100, 2, "-V 2 -m j", v1, 0, smJointStereo, 1152},
      {"mpeg2-16.mp3", 16000, 2, "-b 32 -m j", v2LSF, 32, smJointStereo, 576},
      {"mpeg2-24.mp3", 24000, 1, "-b 48 -m m", v2LSF, 48, smSingleChannel, 576},
      {"cbr44t.mp3", 44100, 2, "-t -b 128 -m j", v1, 128, smJointStereo, 1152},
  };
  for (const TInfoCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Fixtures->Encode(c.Name, c.Rate, c.Channels, 3.0, c.Lame);
    ASSERT_FALSE(name.empty());
    TMMMPEGFile file;
    file.SetFileName(name);
    const TMpegFileInfo info = file.GetFileInfo();
    EXPECT_EQ(info.Version, c.Version);
    EXPECT_EQ(+info.Layer, 3);
    EXPECT_EQ(+info.SampleRate, c.Rate);
    EXPECT_EQ(+info.PlaybackRate, c.Rate);
    EXPECT_EQ(+info.BitRate, c.BitRate);
    EXPECT_EQ(file.BitRate(), c.BitRate);
    EXPECT_EQ(info.Mode, c.Mode);
    // TimePerFrame is in milliseconds: 1152 × 1000 / 44100 ≈ 26.12. Time is Frames × that,
    // rounded.
    EXPECT_DOUBLE_EQ(+info.TimePerFrame, c.SamplesPerFrame * 1000.0 / c.Rate);
    EXPECT_EQ(+info.Time, std::lround(info.Frames * info.TimePerFrame));
    ASSERT_NE(file.PWaveFormat(), nullptr);
    EXPECT_EQ(file.PWaveFormat()->nChannels, c.Channels);
    EXPECT_EQ(file.PWaveFormat()->wBitsPerSample, 16);
    EXPECT_EQ(file.PWaveFormat()->nSamplesPerSec, static_cast<uint32_t>(c.Rate));

    // The frame count is the number of frames a straight decode delivers, whole frames only.
    const size_t frameBytes = static_cast<size_t>(c.SamplesPerFrame) * c.Channels * 2;
    // For the mono 22050 case, frameBytes = 576 × 1 × 2 = 1152, and the decode must split evenly
    // into that many frames.
    const std::vector<uint8_t> pcm = DecodeFile(name);
    EXPECT_EQ(pcm.size() % frameBytes, 0u);
    EXPECT_EQ(static_cast<size_t>(info.Frames), pcm.size() / frameBytes);

    // The record is packed: its fields are compared as values (unary plus), never bound by reference.
    TMpegFileInfo probed{};
    ASSERT_TRUE(GetMpegFileInfo(name, probed));
    // The probe and the component must agree byte for byte over the whole record.
    EXPECT_EQ(std::memcmp(&probed, &info, sizeof info), 0);
    EXPECT_TRUE(IsMpegFile(name));
  }
}

TEST_F(MpegFileTest, EmptyComponentAnswersItsDefaults) {
  TMMMPEGFile file;
  EXPECT_TRUE(file.Empty());
  EXPECT_EQ(file.Version(), v1);
  EXPECT_EQ(file.Layer(), 0);
  EXPECT_EQ(file.Mode(), smStereo);
  EXPECT_EQ(file.BitRate(), 0);
  EXPECT_EQ(file.PWaveFormat(), nullptr);
  EXPECT_EQ(file.BytesPerFrame(), 0);
  // The setters leave the read-back values unchanged: Version stays v1 and Layer stays 0.
  file.SetVersion(v2LSF);
  file.SetLayer(2);
  EXPECT_EQ(file.Version(), v1);
  EXPECT_EQ(file.Layer(), 0);
}

TEST_F(MpegFileTest, FrameTimingAndChangeNotification) {
  TMMMPEGFile file;
  int changes = 0;
  int32_t layerSeen = -1;
  // Reading Layer inside the handler shows what the component holds at the moment it notifies.
  file.OnChange = [&](TComponent*) {
    ++changes;
    layerSeen = file.Layer();
  };
  file.SetFileName(Cbr44Stereo());
  // The record is already refreshed when the notification comes, before SetFileName returns.
  EXPECT_GE(changes, 1);
  EXPECT_EQ(layerSeen, 3);
  EXPECT_EQ(file.BytesPerFrame(), 4608);
  // 26 is the integer form of about 26.12 ms per frame.
  EXPECT_EQ(file.TimePerFrame(), 26);
  EXPECT_EQ(file.FileName(), Cbr44Stereo());
  ASSERT_NE(file.PWaveFormat(), nullptr);
  EXPECT_EQ(file.PWaveFormat()->nChannels, 2);
}

TEST_F(MpegFileTest, ChannelModesDeliverOneChannelOfTheStereoDecode) {
  const std::string name = Cbr44Stereo();
  const std::vector<uint8_t> stereoBytes = DecodeFile(name);
  const auto* stereo = reinterpret_cast<const int16_t*>(stereoBytes.data());
  // Here "frames" counts stereo sample pairs of 4 bytes each, not MPEG frames.
  const size_t frames = stereoBytes.size() / 4;
  for (const TChannelMode mode : {cmLeft, cmRight, cmDownMix}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TMMMPEGFile file;
    file.SetChannelMode(mode);
    file.SetFileName(name);
    ASSERT_NE(file.PWaveFormat(), nullptr);
    EXPECT_EQ(file.PWaveFormat()->nChannels, 1);
    // A single channel halves the frame: 1152 × 2 = 2304 bytes.
    EXPECT_EQ(file.BytesPerFrame(), 2304);
    file.OpenFile();
    const std::vector<uint8_t> monoBytes = ReadRest(file.Mpeg(), 3001);
    ASSERT_EQ(monoBytes.size(), frames * 2);
    const auto* mono = reinterpret_cast<const int16_t*>(monoBytes.data());
    size_t wrong = 0;
    for (size_t i = 0; i < frames; ++i) {
      const int l = stereo[2 * i];
      const int r = stereo[2 * i + 1];
      // The downmix is the halved sum, for example 1000 and 3001 give 4001 >> 1 = 2000.
      const int expected = mode == cmLeft ? l : mode == cmRight ? r : (l + r) >> 1;
      wrong += mono[i] != expected;
    }
    EXPECT_EQ(wrong, 0u);
  }
  // The two channels of the fixture really differ, or the check above proves little.
  size_t differ = 0;
  for (size_t i = 0; i < frames; ++i) differ += stereo[2 * i] != stereo[2 * i + 1];
  // More than half of the pairs must differ, so left, right and downmix really produce distinct
  // outputs.
  EXPECT_GT(differ, frames / 2);
}

TEST_F(MpegFileTest, ChannelModeCannotChangeWhileTheFileIsOpen) {
  TMMMPEGFile file;
  file.SetFileName(Cbr44Stereo());
  file.OpenFile();
  try {
    // The mode cannot change while the file is open; the value stays cmBoth. After CloseFile the
    // change is accepted and the wave format drops to one channel.
    file.SetChannelMode(cmLeft);
    FAIL() << "no error";
  } catch (const EMMMpegError& e) {
    EXPECT_STREQ(e.what(), "Change to property while device was open");
  }
  EXPECT_EQ(file.ChannelMode(), cmBoth);
  file.CloseFile();
  file.SetChannelMode(cmLeft);
  EXPECT_EQ(file.ChannelMode(), cmLeft);
  EXPECT_EQ(file.PWaveFormat()->nChannels, 1);
}

TEST_F(MpegFileTest, SeekingDeliversExactlyTheSamplesOfAStraightDecode) {
  const std::string mono22 = Fixtures->Encode("cbr22m.mp3", 22050, 1, 3.0, "-b 64 -m m");
  for (const std::string& name : {Cbr44Stereo(), Vbr44(), mono22}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> straight = DecodeFile(name);
    TMMMPEGFile file;
    file.SetFileName(name);
    const int32_t frames = file.Frames();
    const size_t frameBytes = straight.size() / static_cast<size_t>(frames);
    file.OpenFile();
    // The first targets jump forward and then backward (middle, last, 5, 0). The run 0..39 that
    // follows then moves forward frame by frame.
    std::vector<int32_t> targets = {frames / 2, frames - 1, 5, 0};
    for (int32_t k = 0; k < 40; ++k) targets.push_back(k);
    std::vector<uint8_t> frame(frameBytes);
    for (const int32_t k : targets) {
      SCOPED_TRACE(k);
      // Backwards (and after the end) the decoder starts afresh; a little ahead it decodes on.
      file.SetPosition(k);
      EXPECT_EQ(file.Position(), k);
      ASSERT_EQ(file.ReadDataBytes(frame.data(), static_cast<int32_t>(frameBytes)), static_cast<int32_t>(frameBytes));
      EXPECT_TRUE(std::equal(frame.begin(), frame.end(), straight.begin() + k * frameBytes));
      // Capped at frames, so from the last frame ahead equals frames and the rest must be empty.
      const int32_t ahead = std::min(k + 4, frames);
      file.SetPosition(ahead);
      EXPECT_EQ(file.Position(), ahead);
      const std::vector<uint8_t> rest = ReadRest(file.Mpeg(), 4096);
      ASSERT_EQ(rest.size(), straight.size() - ahead * frameBytes);
      EXPECT_TRUE(std::equal(rest.begin(), rest.end(), straight.begin() + ahead * frameBytes));
    }
  }
}

TEST_F(MpegFileTest, SeekingWhileClosedStartsThereWhenOpened) {
  const std::vector<uint8_t> straight = DecodeFile(Cbr44Stereo());
  TMMMPEGFile file;
  file.SetFileName(Cbr44Stereo());
  // A position set while closed is kept, and Opened plus Started begin decoding there.
  file.SetPosition(40);
  EXPECT_EQ(file.Position(), 40);
  file.Opened();
  file.Started();
  EXPECT_EQ(file.Position(), 40);
  const std::vector<uint8_t> rest = ReadRest(file.Mpeg());
  ASSERT_EQ(rest.size(), straight.size() - 40 * 4608);
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), straight.begin() + 40 * 4608));
  // Past the end the stream simply stands at its end.
  file.SetPosition(file.Frames() + 50);
  EXPECT_TRUE(ReadRest(file.Mpeg()).empty());
  EXPECT_TRUE(file.Done());
}

TEST_F(MpegFileTest, LeadingId3v2TagsDoNotChangeTheFrameCount) {
  // Without a VBR header the count is estimated from the bytes; a large tag in front must not
  // be counted as audio.
  for (const std::string& name : {Cbr44NoInfo(), Vbr44(), Cbr44Stereo()}) {
    SCOPED_TRACE(name);
    // 100000 bytes of padding plus the 10-byte header in front of the audio.
    std::vector<uint8_t> bytes = MakeId3v2(100000);
    const std::vector<uint8_t> audio = ReadFileBytes(name);
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    const std::string tagged = name + ".tagged.mp3";
    WriteFileBytes(tagged, bytes);
    TMpegFileInfo plain{};
    TMpegFileInfo withTag{};
    ASSERT_TRUE(GetMpegFileInfo(name, plain));
    ASSERT_TRUE(GetMpegFileInfo(tagged, withTag));
    EXPECT_EQ(+withTag.Frames, +plain.Frames);
    EXPECT_EQ(DecodeFile(tagged).size(), static_cast<size_t>(plain.Frames) * 4608);
  }
}

TEST_F(MpegFileTest, Id3v1TagIsReadAndNotCountedAsAudio) {
  const std::string name = Fixtures->Encode("tagged.mp3", 44100, 2, 2.0,
                                            "-t -b 128 --id3v1-only --tt Title --ta Artist --tl Album --ty 2001 "
                                            "--tc Remark --tn 7 --tg 13");
  TMMMPEGFile file;
  file.SetFileName(name);
  TTAGInfo tag;
  ASSERT_TRUE(file.ReadID3Tag(tag));
  EXPECT_EQ(tag.Title, "Title");
  EXPECT_EQ(tag.Artist, "Artist");
  EXPECT_EQ(tag.Album, "Album");
  EXPECT_EQ(tag.Year, "2001");
  EXPECT_EQ(tag.Comment, "Remark");
  // The track is read back in the high byte: 7 << 8 = 1792.
  EXPECT_EQ(tag.Track, 7 << 8);
  EXPECT_EQ(tag.Genre, 13);
  EXPECT_EQ(std::memcmp(file.GetFileInfo().Tag, "TAG", 3), 0);
  EXPECT_EQ(DecodeFile(name).size(), static_cast<size_t>(file.Frames()) * 4608);

  TMMMPEGFile untagged;
  untagged.SetFileName(Cbr44Stereo());
  // This fixture is encoded without tag options, so no ID3v1 tag is found.
  EXPECT_FALSE(untagged.ReadID3Tag(tag));
}

TEST_F(MpegFileTest, ScanMakesTheCountOfAHeaderlessVbrFileExact) {
  // The -t option gives a VBR file with no info header. Only a scan makes its count exact, and
  // ScanFile(true, …) also raises OnChange.
  const std::string name = Fixtures->Encode("vbr-t.mp3", 44100, 2, 3.0, "-t -V 0");
  const size_t decodedFrames = DecodeFile(name).size() / 4608;
  TMMMPEGFile file;
  file.SetFileName(name);
  int changes = 0;
  file.OnChange = [&](TComponent*) { ++changes; };
  file.ScanFile(true, 0, nullptr);
  EXPECT_EQ(static_cast<size_t>(file.Frames()), decodedFrames);
  // Time follows from the exact count: frames × 1152 × 1000 / 44100, rounded.
  EXPECT_EQ(file.Time(), std::lround(decodedFrames * 1152 * 1000.0 / 44100));
  EXPECT_GE(changes, 1);

  // Exactposition makes every load exact from the start.
  TMMMPEGFile exact;
  // With Exactposition set before SetFileName, loading the file already gives the exact count.
  exact.SetExactposition(true);
  EXPECT_TRUE(exact.Exactposition());
  exact.SetFileName(name);
  EXPECT_EQ(static_cast<size_t>(exact.Frames()), decodedFrames);
}

TEST_F(MpegFileTest, WaveFilesAreJudgedByTheirFormatTag) {
  const std::vector<uint8_t> mp3 = ReadFileBytes(Cbr44Stereo());
  const std::string layer3 = Fixtures->Path("layer3.wav");
  const std::string pcmNamedMp3 = Fixtures->Path("pcm-inside.mp3");
  const std::string garbage = Fixtures->Path("garbage-layer3.wav");
  // Format tag 0x0055 wraps the MP3 bytes. Tag 1 wraps the same bytes under a PCM tag, and the
  // third file pairs tag 0x0055 with bytes the decoder cannot use.
  WriteFileBytes(layer3, MakeWaveFile(0x0055, 2, 44100, mp3));
  WriteFileBytes(pcmNamedMp3, MakeWaveFile(0x0001, 2, 44100, mp3));
  WriteFileBytes(garbage, MakeWaveFile(0x0055, 2, 44100, std::vector<uint8_t>(5000, 0x41)));

  EXPECT_TRUE(IsMpegFile(layer3));
  // The tag alone decides: the decoder could not make anything of this data.
  EXPECT_TRUE(IsMpegFile(garbage));
  // MPEG data behind a PCM tag is not MPEG, whatever the name says.
  EXPECT_FALSE(IsMpegFile(pcmNamedMp3));

  EXPECT_EQ(DecodeFile(layer3), DecodeFile(Cbr44Stereo()));
  TMMMPEGFile file;
  // A PCM-tagged file is refused, and the component stays empty with no wave format.
  EXPECT_THROW(file.SetFileName(pcmNamedMp3), EMMMpegError);
  EXPECT_TRUE(file.Empty());
  EXPECT_EQ(file.PWaveFormat(), nullptr);
}

TEST_F(MpegFileTest, ProbesRefuseWhatIsNotThere) {
  TMpegFileInfo info{};
  const std::string text = Fixtures->Path("notes.txt");
  WriteFileBytes(text, std::vector<uint8_t>(4000, 'x'));
  // An empty name, a missing file, a plain text file and a directory are each refused by both
  // probes.
  for (const std::string& name : {std::string(), Fixtures->Path("missing.mp3"), text, Fixtures->Dir()}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsMpegFile(name));
    EXPECT_FALSE(GetMpegFileInfo(name, info));
  }
  TMMMPEGFile file;
  try {
    file.SetFileName(text);
    FAIL() << "no error";
  } catch (const EMMMpegError& e) {
    EXPECT_STREQ(e.what(), "Not an MPEG audio file");
  }
}

}  // namespace

namespace {

// The hook is a plain function pointer, so its counts live in globals that the test resets before
// use.
int gHookSamples = 0;
int gHookCalls = 0;
// Values[0] holds how many values this call delivers, and it stays below kMpegDecodeValues. User
// is the 77 given to SetDecodeCallback.
void CountingHook(int32_t* Values, int32_t Channels, uintptr_t User) {
  ++gHookCalls;
  gHookSamples += Values[0];
  EXPECT_EQ(Channels, 2);
  EXPECT_EQ(User, 77u);
  EXPECT_LE(Values[0], kMpegDecodeValues - 1);
}

TEST_F(MpegFileTest, DecodeHookSeesEverySampleDelivered) {
  gHookSamples = gHookCalls = 0;
  TMMMPEGFile file;
  file.SetDecodeCallback(&CountingHook, 77);
  file.SetFileName(Cbr44Stereo());
  file.OpenFile();
  const size_t bytes = ReadRest(file.Mpeg(), 20000).size();
  // The hook counts 16-bit values, so two bytes per value must equal the bytes read.
  EXPECT_EQ(static_cast<size_t>(gHookSamples) * 2, bytes);
  EXPECT_GT(gHookCalls, 1);
}

TEST_F(MpegFileTest, AssignCopiesNameChannelModeAndPosition) {
  TMMMPEGFile source;
  source.SetChannelMode(cmRight);
  source.SetFileName(Cbr44Stereo());
  source.SetPosition(12);
  TMMMpeg copy;
  // Assign carries over name, channel mode and position. The copy's wave format follows cmRight,
  // so it has one channel, and FreeMpeg returns the copy to empty.
  copy.Assign(source.Mpeg());
  EXPECT_EQ(copy.FileName(), Cbr44Stereo());
  EXPECT_EQ(copy.ChannelMode(), cmRight);
  EXPECT_EQ(copy.Position(), 12);
  ASSERT_NE(copy.PWaveFormat(), nullptr);
  EXPECT_EQ(copy.PWaveFormat()->nChannels, 1);
  copy.FreeMpeg();
  EXPECT_TRUE(copy.Empty());
}

TEST_F(MpegFileTest, VariableRateInfoIsExactEvenWhenItsHeaderLostTheCount) {
  // A VBR file whose header has lost its frame count: the frames themselves give it.
  std::vector<uint8_t> bytes = ReadFileBytes(Vbr44());
  // The end iterator stops before the string literal's terminating NUL, so only the four letters
  // are searched.
  const auto xing = std::search(bytes.begin(), bytes.end(), std::begin("Xing"), std::end("Xing") - 1);
  ASSERT_NE(xing, bytes.end());
  // Clears the frame-count flag bit in the last byte of the flag word that follows the tag.
  xing[7] &= 0xFE;
  const std::string name = Fixtures->Path("countless.mp3");
  WriteFileBytes(name, bytes);
  const int32_t exact = static_cast<int32_t>(DecodeFile(Vbr44()).size() / 4608);

  TMpegFileInfo quick{};
  TMpegFileInfo scanned{};
  ASSERT_TRUE(GetMpegFileInfo(name, quick));
  ASSERT_TRUE(GetMpegFileInfoExx(name, scanned, true, 0, nullptr));
  // BitRate 0 marks the stream as variable rate. Both the quick and the scanned count still match
  // the straight decode.
  EXPECT_EQ(+quick.BitRate, 0);
  EXPECT_EQ(+quick.Frames, exact);
  EXPECT_EQ(+scanned.Frames, exact);

  // With an empty countless.scn beside the file, the scanned call gives the same count as the
  // quick probe.
  WriteFileBytes(Fixtures->Path("countless.scn"), {});
  ASSERT_TRUE(GetMpegFileInfoExx(name, scanned, true, 0, nullptr));
  EXPECT_EQ(+scanned.Frames, +quick.Frames);
}

TEST_F(MpegFileTest, CutAndDamagedFilesOpenOrAreRefusedAndDecodeSafely) {
  const std::vector<uint8_t> whole = ReadFileBytes(Vbr44());
  const std::string name = Fixtures->Path("damaged.mp3");
  // Steps of size/23 + 1 give about 24 lengths, starting from zero. The scribble overwrites up to
  // 700 bytes from cut/3 with the pattern i × 37.
  for (size_t cut = 0; cut < whole.size(); cut += whole.size() / 23 + 1) {
    for (const bool scribble : {false, true}) {
      SCOPED_TRACE(testing::Message() << "cut " << cut << (scribble ? " scribbled" : ""));
      std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      if (scribble)
        for (size_t i = cut / 3; i < std::min(bytes.size(), cut / 3 + 700); ++i) bytes[i] = static_cast<uint8_t>(i * 37);
      WriteFileBytes(name, bytes);
      TMMMPEGFile file;
      // Each file is either refused with a non-empty message, or it opens, seeks to the middle,
      // reads to the end and reports Done.
      try {
        file.SetFileName(name);
      } catch (const EMMMpegError& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
        continue;
      }
      file.OpenFile();
      file.SetPosition(file.Frames() / 2);
      ReadRest(file.Mpeg());
      EXPECT_TRUE(file.Done());
    }
  }
}

TEST_F(MpegFileTest, MissingFileIsRefusedWithTheLibrarysText) {
  TMMMPEGFile file;
  try {
    file.SetFileName(Fixtures->Path("gone.mp3"));
    FAIL() << "no error";
  } catch (const EMMMpegError& e) {
    EXPECT_STREQ(e.what(), "Unable to open the file");
  }
  // After a refused open the component stays empty and its name is cleared.
  EXPECT_TRUE(file.Empty());
  EXPECT_EQ(file.FileName(), "");
}

}  // namespace
