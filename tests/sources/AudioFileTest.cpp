// The audio file component: reader choice, stand-alone delivery with its gain envelope and end
// filler, seeking, play length, volume and panning, fade-out, looping and the queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/Errors.h"
#include "platform/mpegdec/PlainDecode.h"
#include "sources/AudioFile.h"
#include "tests/sources/AudioFileFixtures.h"
#include "tests/sources/MpegFixtures.h"
#include "tests/support/WavTestFile.h"

using namespace audiotest;

namespace {

// 8000 frames at kRate make one second, so the marked file is 1000 ms long.
constexpr int32_t kFrames = 8000;  // one second
// 1000 bytes of 16-bit stereo is 250 frames, or 31.25 ms.
constexpr int32_t kBuffer = 1000;

class AudioFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh marked file in its own temporary directory.
    Marked = Dir.File("marked.wav");
    ASSERT_TRUE(RiffImage::WriteFile(Marked, MarkedWave(kFrames)));
  }
  // Opens and starts stand-alone.
  static void Play(TMMAudioFile& File) {
    // Opens with no output attached, so ReadFileData can be called directly.
    File.OpenFile(kBuffer);
    File.StartFile();
    ASSERT_TRUE(File.IsStarted());
  }
  // The data calls (up to and including the one that says no more), then what follows.
  static std::vector<int16_t> DataUntilEnd(const std::vector<TRead>& Calls, size_t& After) {
    std::vector<uint8_t> all;
    // Stops after the first call whose More is false; every call up to there counts as data.
    for (After = 0; After < Calls.size(); ++After) {
      all.insert(all.end(), Calls[After].Bytes.begin(), Calls[After].Bytes.end());
      if (!Calls[After].More) break;
    }
    // After now indexes the first call that follows the data. If no call ended the data, it is one
    // past the end.
    ++After;
    // A trailing odd byte, if any, is dropped when bytes are turned into samples.
    std::vector<int16_t> s(all.size() / 2);
    if (!s.empty()) std::memcpy(s.data(), all.data(), s.size() * 2);
    return s;
  }

  wavtest::TTempDir Dir;
  std::string Marked;
};

}  // namespace

TEST_F(AudioFileTest, RisesFromSilenceDeliversTheFileToItsLastSampleThenOneFiller) {
  TMMAudioFile file;
  file.SetFileName(Marked);
  ASSERT_EQ(file.FileType(), ftWave);
  // The length is in milliseconds: 8000 frames at 8000 Hz is 1000.
  ASSERT_EQ(file.FileLength(), 1000);
  Play(file);
  // Two extra empty calls, so anything delivered after the filler would show.
  const std::vector<TRead> calls = ReadCalls(file, kBuffer, 2);
  size_t after = 0;
  const std::vector<int16_t> s = DataUntilEnd(calls, after);
  ASSERT_EQ(s.size(), static_cast<size_t>(kFrames) * 2);
  // The first millisecond rises linearly from silence; right carries the frame number.
  for (int32_t k = 0; k < kMsFrames; ++k) EXPECT_EQ(s[2 * k], kLeft * k / kMsFrames) << k;
  EXPECT_EQ(s[1], 0);
  // Then the file unchanged, to its last sample.
  const std::vector<int16_t> original = MarkedSamples(kFrames);
  // Compared from frame 8 on, past the first millisecond's rise.
  EXPECT_TRUE(std::equal(s.begin() + 2 * kMsFrames, s.end(), original.begin() + 2 * kMsFrames));
  // Exactly one 4-byte filler after the data, then nothing at all.
  ASSERT_GE(calls.size(), after + 2);
  // One silent 16-bit stereo frame follows the data: four zero bytes.
  EXPECT_EQ(calls[after].Bytes, std::vector<uint8_t>(4, 0));
  for (size_t i = after + 1; i < calls.size(); ++i) EXPECT_TRUE(calls[i].Bytes.empty());
}

TEST_F(AudioFileTest, SeekingClampsToThePlayLengthAndRestartsTheRiseWhilePlaying) {
  TMMAudioFile file;
  file.SetFileName(Marked);
  // Positions clamp to the file length, 1000 ms.
  file.SetPosition(5000);
  EXPECT_EQ(file.Position(), 1000);
  file.SetPlaylength(600);
  // With a play length of 600, a position of 900 clamps to 600.
  file.SetPosition(900);
  EXPECT_EQ(file.Position(), 600);
  file.SetPlaylength(5000);
  EXPECT_EQ(file.Playlength(), 1000) << "the play length is at most the file length";

  file.SetPosition(0);
  Play(file);
  std::vector<int16_t> buffer(kBuffer / 2);
  bool more = false;
  // The first read delivers a full buffer before the seek.
  ASSERT_EQ(file.ReadFileData(buffer.data(), kBuffer, more), kBuffer);
  // 500 ms is frame 4000, so the right channel of the next read must count up from 4000.
  file.SetPosition(500);
  EXPECT_EQ(file.Position(), 500);
  ASSERT_EQ(file.ReadFileData(buffer.data(), kBuffer, more), kBuffer);
  // 250 frames at 8000 Hz is 31.25 ms, which integer division truncates to 31, so the position is
  // 531.
  EXPECT_EQ(file.Position(), 500 + 1000 * kBuffer / 4 / kRate);
  // A seek while playing restarts the one-millisecond rise from silence.
  for (int32_t k = 0; k < kMsFrames; ++k) EXPECT_EQ(buffer[2 * k], kLeft * k / kMsFrames) << k;
  for (int32_t k = kMsFrames; k < kBuffer / 4; ++k) {
    ASSERT_EQ(buffer[2 * k], kLeft);
    ASSERT_EQ(buffer[2 * k + 1], 4000 + k) << "frame " << k << " after the seek";
  }
}

TEST_F(AudioFileTest, ThePlayLengthEndsDeliveryAndAStartedPositionStartsThere) {
  TMMAudioFile file;
  file.SetFileName(Marked);
  file.SetPlaylength(250);
  file.SetPosition(100);
  Play(file);
  size_t after = 0;
  const std::vector<int16_t> s = DataUntilEnd(ReadCalls(file, kBuffer), after);
  // The data ends in the call that reaches the play length, with the last sample before it:
  // no empty call and no filler after it, although the reader has more.
  ASSERT_EQ(s.size(), 150u * kMsFrames * 2);
  // The right channel of frame 8 after the start: 100 ms is frame 800, so 808.
  EXPECT_EQ(s[2 * kMsFrames + 1], 100 * kMsFrames + kMsFrames);
  // The last sample is the right channel of frame 1999, the frame just before 250 ms.
  EXPECT_EQ(s[s.size() - 1], 250 * kMsFrames - 1);
}

TEST_F(AudioFileTest, VolumeAndPanningClampAndScaleTheChannels) {
  TMMAudioFile file;
  // Volume 16384 leaves samples unchanged, 8192 halves them and 32768 doubles them; values outside
  // 0 to 32768 clamp. Panning of -32768 silences the right channel and 32768 the left, while 16384
  // halves the left. Left is the expected left sample; Right is what a right value of 4000
  // becomes.
  const struct {
    int32_t Volume, Panning, WantVolume, WantPanning, Left, Right;
  } cases[] = {
      {40000, 0, 32768, 0, 16000, 2 * 4000},
      {8192, 0, 8192, 0, 4000, 4000 / 2},
      {-5, 0, 0, 0, 0, 0},
      {16384, -40000, 16384, -32768, kLeft, 0},
      {16384, 40000, 16384, 32768, 0, 4000},
      {16384, 16384, 16384, 16384, kLeft / 2, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.Volume << " panning " << c.Panning);
    // Clearing the name first makes each case load the file afresh.
    file.SetFileName("");
    file.SetFileName(Marked);
    file.SetVolume(c.Volume);
    file.SetPanning(c.Panning);
    EXPECT_EQ(file.Volume(), c.WantVolume);
    EXPECT_EQ(file.Panning(), c.WantPanning);
    // 500 ms is frame 4000, and frame 20 of the read lies past the 8-frame rise.
    file.SetPosition(500);
    Play(file);
    std::vector<int16_t> buffer(kBuffer / 2);
    bool more = false;
    ASSERT_EQ(file.ReadFileData(buffer.data(), kBuffer, more), kBuffer);
    EXPECT_EQ(buffer[2 * 20], c.Left);
    // The right channel holds frame 4020, scaled by Right / 4000. For example, at volume 8192 it
    // becomes 4020 * 2000 / 4000 = 2010.
    EXPECT_EQ(buffer[2 * 20 + 1], c.Right == 0 ? 0 : (4000 + 20) * c.Right / 4000);
    file.StopFile();
    file.CloseFile();
  }
}

TEST_F(AudioFileTest, FadeOutFallsToSilenceAndEndsWithTheFillerOfItsFormat) {
  const struct {
    const char* Name;
    uint16_t Bits;
    uint8_t Filler;
  } cases[] = {{"16 bit", 16, 0}, {"8 bit", 8, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Dir.File(std::string("fade") + std::to_string(c.Bits) + ".wav");
    // Constant samples: 0x4040 in 16 bits, and 228 in 8 bits, which is 100 above the 8-bit silence
    // value of 128.
    const RiffImage::Bytes data(static_cast<size_t>(kFrames) * c.Bits / 8, c.Bits == 8 ? 228 : 0x40);
    ASSERT_TRUE(RiffImage::WriteFile(name, PcmWave(c.Bits, 1, data)));
    TMMAudioFile file;
    file.SetFileName(name);
    Play(file);
    std::vector<uint8_t> buffer(800);
    bool more = false;
    // 800 bytes is 50 ms of 16-bit mono, or 100 ms of 8-bit mono, so the fade begins well inside
    // the file.
    ASSERT_EQ(file.ReadFileData(buffer.data(), 800, more), 800);
    const int32_t at = file.Position();
    file.FadeOut(10);
    EXPECT_EQ(file.FadeOutPosition(), at);
    EXPECT_EQ(file.FadeOutDuration(), 10);
    std::vector<uint8_t> rest;
    // 8 frames per millisecond: 16 bytes at 16 bits, 8 bytes at 8 bits.
    const size_t bytesPerMs = kMsFrames * c.Bits / 8;
    // Reads in 2 ms pieces so the fall spans several calls.
    std::vector<TRead> calls = ReadCalls(file, static_cast<int32_t>(2 * bytesPerMs));
    size_t i = 0;
    // Collects data until an empty call, or until the call after one that reported no more.
    for (; i < calls.size() && !calls[i].Bytes.empty() && (i == 0 || calls[i - 1].More); ++i)
      rest.insert(rest.end(), calls[i].Bytes.begin(), calls[i].Bytes.end());
    // A 10 ms fade should leave between 10 and 12 ms of sound.
    EXPECT_LE(rest.size(), 12 * bytesPerMs) << "delivery ends soon after the fall";
    EXPECT_GE(rest.size(), 10 * bytesPerMs);
    // The first sample after the call still has its full level, the last almost none.
    const auto level = [&](size_t Frame) {
      return c.Bits == 8 ? std::abs(rest[Frame] - 128) : std::abs(int16_t(rest[2 * Frame] | rest[2 * Frame + 1] << 8));
    };
    const size_t frames = rest.size() * 8 / c.Bits;
    EXPECT_EQ(level(0), c.Bits == 8 ? 100 : 0x4040);
    // The last frame keeps at most a fiftieth of the first frame's level.
    EXPECT_LE(level(frames - 1) * 50, level(0));
    // The level never rises along the fade.
    for (size_t f = 1; f < frames; ++f) ASSERT_LE(level(f), level(f - 1)) << f;
    ASSERT_LT(i, calls.size());
    // The filler is silence in the file's own format: zero bytes for 16 bits, 128 for 8 bits.
    EXPECT_EQ(calls[i].Bytes, std::vector<uint8_t>(4, c.Filler));
    file.StopFile();
    // After stopping, the fade-out position returns to the file length and the duration to 0.
    EXPECT_EQ(file.FadeOutPosition(), 1000) << "stopping restores the fade-out values";
    EXPECT_EQ(file.FadeOutDuration(), 0);
  }
}

// Lengths that are no whole number of milliseconds: every sample is delivered, the envelope
// ends after the last one, and an 8-bit file ends on its silence value.
TEST_F(AudioFileTest, EveryRateAndDepthEndsOnItsLastSampleAndItsOwnSilence) {
  const struct {
    uint32_t Rate;
    uint16_t Bits;
    uint16_t Channels;
    int32_t Frames;
  } cases[] = {{22050, 16, 2, 22050 + 21}, {22050, 8, 1, 11025 + 13}, {44100, 16, 1, 44100 + 43}, {44100, 8, 2, 4410 + 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rate << " Hz, " << c.Bits << " bit, " << c.Channels << " channels");
    RiffImage::Bytes data(static_cast<size_t>(c.Frames) * c.Channels * c.Bits / 8);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(1 + i * 7 % 251);
    const std::string name = Dir.File("odd.wav");
    ASSERT_TRUE(RiffImage::WriteFile(name, PcmWave(c.Bits, c.Channels, data, c.Rate)));
    TMMAudioFile file;
    file.SetFileName(name);
    EXPECT_EQ(file.FileFrames(), c.Frames);
    EXPECT_EQ(file.PlayFrames(), c.Frames);
    // The length rounds to the nearest millisecond. For example, 22071 frames at 22050 Hz is
    // 1000.95 ms, giving 1001.
    EXPECT_EQ(file.FileLength(), std::lround(c.Frames * 1000.0 / c.Rate));
    Play(file);
    const std::vector<TRead> calls = ReadCalls(file, 4096);
    std::vector<uint8_t> all;
    size_t after = 0;
    for (; after < calls.size(); ++after) {
      all.insert(all.end(), calls[after].Bytes.begin(), calls[after].Bytes.end());
      if (!calls[after].More) break;
    }
    ASSERT_EQ(all.size(), data.size());
    // The rise covers Rate / 1000 + 1 frames, here 23 at 22050 Hz and 45 at 44100 Hz, so those
    // bytes are left out of the comparison.
    const size_t rise = static_cast<size_t>(c.Rate / 1000 + 1) * c.Channels * c.Bits / 8;
    EXPECT_TRUE(std::equal(all.begin() + static_cast<long>(rise), all.end(), data.begin() + static_cast<long>(rise)));
    ASSERT_LT(after + 1, calls.size());
    // The call after the data holds the single filler frame, 128 for 8-bit files.
    EXPECT_EQ(calls[after + 1].Bytes, std::vector<uint8_t>(4, c.Bits == 8 ? 128 : 0));
  }
}

// The player frees the file before it closes the output: a pull that comes afterwards ends
// the data, and the next file is opened afresh and plays whole.
TEST_F(AudioFileTest, FreeingTheFileWhilePlayingEndsTheDataAndTheNextFilePlaysWhole) {
  TMMAudioFile file;
  file.SetFileName(Marked);
  Play(file);
  std::vector<uint8_t> buffer(kBuffer);
  bool more = false;
  ASSERT_EQ(file.ReadFileData(buffer.data(), kBuffer, more), kBuffer);
  // Frees the file while it is started, without stopping it first.
  file.SetFileName("");
  EXPECT_TRUE(file.Empty());
  // At most the 4-byte filler is handed out, and no more data follows.
  EXPECT_LE(file.ReadFileData(buffer.data(), kBuffer, more), 4);
  EXPECT_FALSE(more);

  const std::string other = Dir.File("other.wav");
  ASSERT_TRUE(RiffImage::WriteFile(other, MarkedWave(kFrames / 2)));
  file.SetFileName(other);
  // Stop and close come after the new file is set, and the next Play must still start it from its
  // beginning.
  file.StopFile();
  file.CloseFile();
  Play(file);
  size_t after = 0;
  const std::vector<int16_t> s = DataUntilEnd(ReadCalls(file, kBuffer), after);
  const std::vector<int16_t> original = MarkedSamples(kFrames / 2);
  ASSERT_EQ(s.size(), original.size());
  EXPECT_TRUE(std::equal(s.begin() + 2 * kMsFrames, s.end(), original.begin() + 2 * kMsFrames));
}

// The same while another thread pulls, as the output's worker does: what it got is the
// file's start, and it ends without touching freed readers.
TEST_F(AudioFileTest, FreeingTheFileWhileAnotherThreadPullsIsSafe) {
  // Twenty rounds, each freeing the file 50 microseconds later than the last, so the free lands at
  // different points of the puller's loop.
  for (int round = 0; round < 20; ++round) {
    TMMAudioFile file;
    file.SetFileName(Marked);
    Play(file);
    std::atomic<bool> started{false};
    std::vector<int16_t> got;
    std::thread puller([&] {
      std::vector<int16_t> buffer(64);
      bool more = true;
      while (more) {
        const int32_t n = file.ReadFileData(buffer.data(), 128, more);
        got.insert(got.end(), buffer.begin(), buffer.begin() + n / 2);
        // Set only after a first call has returned, so the main thread frees the file mid-delivery
        // rather than before it.
        started = true;
      }
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
    file.SetFileName("");
    puller.join();
    const std::vector<int16_t> original = MarkedSamples(kFrames);
    // At most the whole file plus two samples, the size of one 4-byte filler.
    ASSERT_LE(got.size(), original.size() + 2);
    const size_t data = std::min(got.size(), original.size());
    // Whatever arrived, past the rise, must match the file's own start.
    EXPECT_TRUE(std::equal(got.begin() + 2 * kMsFrames, got.begin() + static_cast<long>(data),
                           original.begin() + 2 * kMsFrames));
  }
}

TEST_F(AudioFileTest, LoopingHeadersReplayTheFileFromItsStart) {
  TMpegFixtures mpeg;
  std::vector<std::string> names = {Marked};
  if (mpeg.Available()) names.push_back(mpeg.Encode("loop.mp3", 22050, 1, 0.3, "-b 32"));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TMMAudioFile file;
    file.SetFileName(name);
    Play(file);
    size_t once = 0;
    // The length of one plain play, including its filler.
    for (const TRead& r : ReadCalls(file, kBuffer)) once += r.Bytes.size();
    file.StopFile();
    file.SetPosition(0);
    file.StartFile();
    PMMWaveHdr header = AllocWaveHeader(kBuffer);
    // The header asks for one loop, so the file should play twice.
    header->dwLooping = -1;
    header->dwLoopCount = 1;
    header->dwLoopsLeft = 1;
    size_t total = 0;
    int restarts = 0;
    bool more = true;
    for (int guard = 0; more && guard < 10000; ++guard) {
      // Each call gets a fresh buffer length and recorded count.
      header->dwBufferLength = kBuffer;
      header->dwBytesRecorded = 0;
      more = false;
      const int32_t before = file.Position();
      file.BufferLoad(header, more);
      // A position that moves backwards marks the replay from the start.
      if (file.Position() < before) ++restarts;
      total += header->dwBytesRecorded;
    }
    FreeWaveHeader(header);
    EXPECT_EQ(restarts, 1);
    // The single play was read on past its end and so includes the 4-byte filler.
    EXPECT_EQ(total, 2 * (once - 4));
  }
}

// A VBR header whose count is short of the frames that follow: what the decoder still
// delivers past the length is played, not silenced, and the length follows it.
TEST_F(AudioFileTest, AudioPastAnMpegLengthIsPlayedAndCorrectsTheLength) {
  TMpegFixtures mpeg;
  if (!mpeg.Available()) GTEST_SKIP() << "sox and lame are needed to make MP3 fixtures";
  std::vector<uint8_t> bytes = ReadFileBytes(mpeg.Encode("xing.mp3", 44100, 2, 2.0, "-V 4"));
  // Searches without the terminating zero of the literal.
  const auto xing = std::search(bytes.begin(), bytes.end(), std::begin("Xing"), std::end("Xing") - 1);
  ASSERT_NE(xing, bytes.end());
  // In a Xing header, bit 0 of the flags word's last byte says whether a frame count follows at
  // bytes 8 to 11, big-endian.
  ASSERT_NE(xing[7] & 1, 0) << "the header holds a frame count";
  const uint32_t frames = static_cast<uint32_t>(xing[8] << 24 | xing[9] << 16 | xing[10] << 8 | xing[11]);
  // Writes half the real count back in place, so the header understates the stream.
  const uint32_t claimed = frames / 2;
  for (int i = 0; i < 4; ++i) xing[8 + i] = static_cast<uint8_t>(claimed >> (24 - 8 * i));
  const std::string name = Dir.File("short-count.mp3");
  WriteFileBytes(name, bytes);
  std::vector<uint8_t> decoded;
  // The reference decode ignores the header's count and returns everything the decoder produces.
  ASSERT_GT(Mpg123PlainDecode(name, &decoded), 0);
  const std::vector<int16_t> reference = wavtest::AsSamples(decoded);

  TMMAudioFile file;
  file.SetFileName(name);
  // Each MPEG-1 layer III frame carries 1152 samples per channel, so this is the claimed count as
  // frames.
  ASSERT_EQ(file.FileFrames(), static_cast<int64_t>(claimed) * 1152) << "the header's count is taken";
  Play(file);
  size_t after = 0;
  const std::vector<int16_t> s = DataUntilEnd(ReadCalls(file, 4096), after);
  ASSERT_EQ(s.size(), reference.size());
  // The rise at 44100 Hz is 44 + 1 frames of two channels each.
  const size_t rise = 2 * (44 + 1);
  EXPECT_TRUE(std::equal(s.begin() + static_cast<long>(rise), s.end(), reference.begin() + static_cast<long>(rise)));
  // After playing, the frame count is corrected to what was actually decoded.
  EXPECT_EQ(file.FileFrames(), static_cast<int64_t>(reference.size() / 2));
  EXPECT_EQ(file.PlayFrames(), file.FileFrames());
  EXPECT_EQ(file.Playlength(), std::lround(reference.size() / 2 * 1000.0 / 44100));
}

TEST_F(AudioFileTest, ChoosesTheReaderByContentNeverByName) {
  TMpegFixtures mpeg;
  if (!mpeg.Available()) GTEST_SKIP() << "sox and lame are needed to make MP3 fixtures";
  const std::string mp3 = mpeg.Encode("tone.mp3", 44100, 2, 1.0, "-b 128");
  ASSERT_FALSE(mp3.empty());
  const std::string pcmNamedMp3 = Dir.File("really-a-wave.mp3");
  ASSERT_TRUE(RiffImage::WriteFile(pcmNamedMp3, MarkedWave(kFrames)));
  const std::string layer3Wave = Dir.File("layer3.wav");
  // The mp3 bytes inside a wave container must still be detected as MPEG.
  WriteFileBytes(layer3Wave, MakeWaveFile(0x0055, 2, 44100, ReadFileBytes(mp3)));
  const std::string mp3NamedWav = Dir.File("really-an-mp3.wav");
  // Pure MP3 bytes under a .wav name must not be mistaken for a wave file.
  WriteFileBytes(mp3NamedWav, ReadFileBytes(mp3));
  const struct {
    std::string Name;
    TMMAudioFileType Type;
    int32_t Rate;
  } cases[] = {{pcmNamedMp3, ftWave, 8000}, {layer3Wave, ftMpeg, 44100}, {mp3NamedWav, ftMpeg, 44100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMMAudioFile file;
    file.SetFileName(c.Name);
    EXPECT_EQ(file.FileType(), c.Type);
    EXPECT_EQ(file.FileName(), c.Name);
    EXPECT_EQ(file.SampleRate(), c.Rate);
    Play(file);
    size_t after = 0;
    const std::vector<int16_t> s = DataUntilEnd(ReadCalls(file, 4096), after);
    // More samples than one second's worth of frames, so each file really played.
    EXPECT_GT(s.size(), static_cast<size_t>(c.Rate)) << "a second of sound is delivered";
  }
}

TEST_F(AudioFileTest, TextIsRefusedMissingNamesAreIgnored) {
  const std::string text = Dir.File("notes.wav");
  ASSERT_TRUE(RiffImage::WriteFile(text, RiffImage::Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}));
  TMMAudioFile file;
  file.SetFileName(Marked);
  try {
    // Throws for content that is no audio, and leaves the component empty, not holding the earlier
    // file.
    file.SetFileName(text);
    ADD_FAILURE() << "a text file was taken";
  } catch (const EMMAudioError& e) {
    EXPECT_STREQ(e.what(), "This is not a valid Audiofile");
  }
  EXPECT_TRUE(file.Empty());
  file.SetFileName(Marked);
  // A missing file raises nothing but still empties the component and its name.
  EXPECT_NO_THROW(file.SetFileName(Dir.File("absent.mp3")));
  EXPECT_TRUE(file.Empty());
  EXPECT_EQ(file.FileName(), "");
  // Every query answers zero when no reader is loaded.
  EXPECT_EQ(file.SampleRate() + file.Channels() + file.BitRate() + file.Layer() + file.GetOptimalReadSize() +
                file.FileLength() + file.Position(),
            0);
  file.OpenFile(kBuffer);
  file.StartFile();
  bool more = true;
  std::vector<uint8_t> buffer(64);
  // An empty component delivers nothing and reports no more data, with no filler.
  EXPECT_EQ(file.ReadFileData(buffer.data(), 64, more), 0);
  EXPECT_FALSE(more);
}

TEST_F(AudioFileTest, QueriesAnswerForEitherReader) {
  TMMAudioFile file;
  int changes = 0;
  // Counts changes and checks that the sender is the component itself, not its reader.
  file.OnChange = [&](TComponent* Sender) {
    EXPECT_EQ(Sender, &file);
    ++changes;
  };
  file.SetFileName(Marked);
  EXPECT_GT(changes, 0) << "the reader's change reaches the component's OnChange";
  EXPECT_EQ(file.SampleRate(), 8000);
  EXPECT_EQ(file.Channels(), 2);
  EXPECT_EQ(file.ChannelMode(), mStereo);
  EXPECT_EQ(file.BitRate(), 0);
  EXPECT_EQ(file.Layer(), 0);
  // One 16-bit stereo frame is four bytes.
  EXPECT_EQ(file.GetOptimalReadSize(), 4);
  TTAGInfo tag;
  EXPECT_FALSE(file.ReadID3Tag(tag));

  TMpegFixtures mpeg;
  if (!mpeg.Available()) GTEST_SKIP() << "sox and lame are needed to make MP3 fixtures";
  const std::string mp3 = mpeg.Encode("mono.mp3", 22050, 1, 0.5, "-b 64 -m m --tt Title --ta Artist");
  changes = 0;
  file.SetFileName(mp3);
  EXPECT_GT(changes, 0);
  EXPECT_EQ(file.FileType(), ftMpeg);
  EXPECT_EQ(file.SampleRate(), 22050);
  EXPECT_EQ(file.Channels(), 1);
  EXPECT_EQ(file.ChannelMode(), mMono);
  EXPECT_EQ(file.BitRate(), 64);
  EXPECT_EQ(file.Layer(), 3);
  EXPECT_EQ(file.GetOptimalReadSize(), file.MpegReader()->BytesPerFrame());
  // The encoder's delay and padding are part of the stream.
  EXPECT_GE(file.FileLength(), 500);
  EXPECT_LE(file.FileLength(), 600);
}

TEST_F(AudioFileTest, ValidityAndFileInfoWithoutAComponent) {
  TMMAudioFileInfo info;
  EXPECT_TRUE(IsValidAudioFile(Marked));
  ASSERT_TRUE(GetAudioFileInfo(Marked, info));
  EXPECT_EQ(info.FileType, ftWave);
  EXPECT_EQ(info.Length, 1000);
  // A wave file without tags takes its file name as the title.
  EXPECT_EQ(info.Title, "marked.wav");
  EXPECT_EQ(info.Layer + info.BitRate, 0);
  const std::string text = Dir.File("text.mp3");
  ASSERT_TRUE(RiffImage::WriteFile(text, RiffImage::Bytes(300, 'x')));
  // A text file, a missing file and an empty name are each refused by both calls.
  for (const std::string& bad : {text, Dir.File("absent.wav"), std::string()}) {
    EXPECT_FALSE(IsValidAudioFile(bad)) << bad;
    EXPECT_FALSE(GetAudioFileInfo(bad, info)) << bad;
  }

  TMpegFixtures mpeg;
  if (!mpeg.Available()) GTEST_SKIP() << "sox and lame are needed to make MP3 fixtures";
  const std::string mp3 =
      mpeg.Encode("tagged.mp3", 44100, 2, 1.0, "-b 128 --id3v1-only --tt Song --ta Band --tl Record --ty 1999 --tc Note");
  ASSERT_TRUE(IsValidAudioFile(mp3));
  ASSERT_TRUE(GetAudioFileInfo(mp3, info));
  EXPECT_EQ(info.FileType, ftMpeg);
  EXPECT_EQ(info.Layer, 3);
  EXPECT_EQ(info.BitRate, 128);
  // The decoded length of a one-second encode may be 60 ms off, since the encoder adds its own
  // delay and padding.
  EXPECT_NEAR(info.Length, 1000, 60);
  EXPECT_EQ(info.Title, "Song");
  EXPECT_EQ(info.Artist, "Band");
  EXPECT_EQ(info.Album, "Record");
  EXPECT_EQ(info.Year, "1999");
  EXPECT_EQ(info.Comment, "Note");
}
