// The wave file component as a chain source and as a recorder, and files checked by sox.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "RiffImage.h"
#include "engine/WaveHeader.h"
#include "sources/MemoryWave.h"
#include "sources/WaveFile.h"

namespace {

using Bytes = RiffImage::Bytes;
using R = RiffImage;

// Owns one wave header and frees it on every way out of a test, including a failed ASSERT.
struct Header {
  explicit Header(int32_t Bytes) : H(AllocWaveHeader(Bytes)) {}
  ~Header() { FreeWaveHeader(H); }
  PMMWaveHdr H;
};

// Delivers a counting byte pattern in the given format, a fixed number of buffers long.
class PatternSource : public TMMDSPComponent {
 public:
  explicit PatternSource(const TWaveFormatEx& Format) { SetPWaveFormat(const_cast<TWaveFormatEx*>(&Format)); }
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override {
    // Fills the whole buffer with a count mod 251 that carries on across calls, so consecutive
    // buffers continue the pattern. It never reports an end.
    for (uint32_t i = 0; i < lpWaveHdr->dwBufferLength; ++i) lpWaveHdr->lpData[i] = static_cast<char>(Next++ % 251);
    lpWaveHdr->dwBytesRecorded = lpWaveHdr->dwBufferLength;
    MoreBuffers = true;
  }
  uint32_t Next = 0;
};

// Returns what Command writes to standard output, or an empty string if the pipe cannot be opened.
// Standard error is included only where the command redirects it.
std::string Shell(const std::string& Command) {
  std::string out;
  FILE* pipe = ::popen(Command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(WaveFile, SourceDeliversSilenceDataAndThenEnds) {
  TempDir dir;
  const std::string path = dir.Path("a.wav");
  ASSERT_TRUE(R::WriteFile(path, R::Wave({R::Fmt(1, 1, 8000, 8), R::Chunk("data", R::Ramp(1000))})));
  TMMWaveFile source;
  Header h(400);
  bool more = false;
  // No file name has been set yet.
  source.BufferLoad(h.H, more);
  EXPECT_EQ(h.H->dwBytesRecorded, 0u) << "no file: an empty buffer";
  EXPECT_FALSE(more);

  int formatChanges = 0;
  source.OnChanged = [&](TComponent*) { ++formatChanges; };
  source.Wave()->SetFileName(path);
  EXPECT_EQ(formatChanges, 1);
  ASSERT_NE(source.PWaveFormat(), nullptr);
  EXPECT_EQ(source.PWaveFormat()->wBitsPerSample, 8);
  // 8-bit samples are unsigned, so their silence byte is 128.
  EXPECT_EQ(source.SilenceByte(), 128);

  source.BufferLoad(h.H, more);
  EXPECT_TRUE(more) << "not started: a full buffer of silence";
  EXPECT_EQ(h.H->dwBytesRecorded, 400u);
  EXPECT_EQ(static_cast<uint8_t>(h.H->lpData[0]), 128);
  EXPECT_EQ(static_cast<uint8_t>(h.H->lpData[399]), 128);

  source.Opened();
  source.Started();
  uint32_t delivered = 0;
  // 1000 bytes through 400-byte buffers arrive as 400, 400 and 200, and only the third load
  // reports no more. Each buffer starts at delivered mod 251 because the file holds a ramp.
  for (int i = 0; i < 3; ++i) {
    more = false;
    source.BufferLoad(h.H, more);
    EXPECT_EQ(static_cast<uint8_t>(h.H->lpData[0]), delivered % 251);
    delivered += h.H->dwBytesRecorded;
    EXPECT_EQ(more, i < 2);
  }
  EXPECT_EQ(delivered, 1000u);

  source.SetEnabled(false);
  source.BufferLoad(h.H, more);
  EXPECT_EQ(static_cast<uint8_t>(h.H->lpData[5]), 128) << "disabled: silence";
  source.Closed();
  EXPECT_FALSE(source.Wave()->IsOpen());
}

TEST(WaveFile, SilenceOfA16BitSourceIsZero) {
  TMMMemoryWave source;
  const Bytes image = R::Wave({R::Fmt(1, 2, 8000, 16), R::Chunk("data", R::Ramp(400))});
  std::istringstream stream(std::string(image.begin(), image.end()));
  source.Wave()->LoadFromStream(stream);
  EXPECT_EQ(source.SilenceByte(), 0);
  Header h(64);
  // Filling the buffer with 0x55 first shows that the load overwrote it with zero silence.
  std::memset(h.H->lpData, 0x55, 64);
  bool more = false;
  source.BufferLoad(h.H, more);
  EXPECT_EQ(h.H->lpData[63], 0);
}

TEST(WaveFile, LoopingWrapsAsOftenAsAsked) {
  TMMMemoryWave source;
  const Bytes image = R::Wave({R::Fmt(1, 1, 8000, 8), R::Chunk("data", R::Ramp(100))});
  std::istringstream stream(std::string(image.begin(), image.end()));
  source.Wave()->LoadFromStream(stream);
  int loops = 0;
  source.OnLooping = [&](TComponent*) { ++loops; };
  source.Opened();
  source.Started();
  Header h(100);
  // The header asks for two loops, so the 100 bytes of data play three times, one buffer each, and
  // OnLooping fires twice.
  h.H->dwLooping = -1;
  h.H->dwLoopCount = 2;
  h.H->dwLoopsLeft = 2;
  int buffers = 0;
  // The limit of ten buffers ends the loop even if the source never stops reporting more.
  for (bool more = true; more && buffers < 10; ++buffers) {
    more = false;
    h.H->dwLoopRestarted = 0;
    source.BufferLoad(h.H, more);
    EXPECT_EQ(h.H->dwBytesRecorded, 100u);
  }
  EXPECT_EQ(buffers, 3) << "played once and looped twice";
  EXPECT_EQ(loops, 2);
}

TEST(WaveFile, RecorderWritesWhatFlowsThroughIt) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 2, 22050);
  PatternSource input(format);
  TMMWaveFile recorder;
  TempDir dir;
  const std::string path = dir.Path("rec.wav");
  recorder.Wave()->SetFileMustExist(false);
  recorder.Wave()->SetFileName(path);
  recorder.SetInput(&input);
  recorder.Opened();
  recorder.Started();
  Header h(1000);
  // Five pulls of 1000 bytes plus one pushed buffer make 6000 bytes, which is 1500 frames of 4
  // bytes.
  for (int i = 0; i < 5; ++i) {
    bool more = false;
    recorder.BufferLoad(h.H, more);
  }
  recorder.BufferReady(h.H);  // a pushed buffer is recorded as well
  recorder.Closed();
  const Bytes written = R::ReadFile(path);
  ASSERT_GE(written.size(), 46u + 6000u);
  // A 12-byte RIFF header and an 8-byte fmt header with 18 bytes of format put the data chunk at
  // 38 and its samples at 46. Its size field reads 6000, little-endian.
  EXPECT_EQ(std::memcmp(written.data() + 38, "data\x70\x17\0\0", 8), 0);
  EXPECT_EQ(written[46], 0);
  // Byte 4999 lies in the fifth pull, so it holds 4999 mod 251.
  EXPECT_EQ(written[46 + 4999], 4999 % 251);
  EXPECT_EQ(recorder.Wave()->DataSize(), 1500);

  // A recording that received nothing still holds four bytes.
  TMMWaveFile idle;
  const std::string idlePath = dir.Path("idle.wav");
  idle.Wave()->SetFileMustExist(false);
  idle.Wave()->SetFileName(idlePath);
  idle.SetInput(&input);
  idle.Opened();
  idle.Closed();
  // The 12 compared bytes are the data chunk's id, its size of 4 and four zero bytes.
  EXPECT_EQ(std::memcmp(R::ReadFile(idlePath).data() + 38, "data\x04\0\0\0\0\0\0\0", 12), 0);
}

TEST(WaveFile, SoxReadsOurFilesBackIdentically) {
  if (Shell("command -v sox").empty()) GTEST_SKIP() << "sox is not installed";
  TempDir dir;
  struct Case {
    uint16_t Bits, Channels;
    int32_t Rate;
    const char* Expected;
  } cases[] = {{8, 1, 11025, "1 11025 8"}, {16, 2, 44100, "2 44100 16"}, {16, 1, 22050, "1 22050 16"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    TWaveFormatEx format{};
    pcmBuildWaveHeader(&format, c.Bits, c.Channels, c.Rate);
    const std::string path = dir.Path("sox.wav");
    TMMWave wave;
    wave.CreateFile(path, &format);
    wave.SetInfoChunk("INAM", "odd");  // an odd-sized text, so the list needs a pad byte
    // For 8-bit mono, 3001 frames give an odd byte count, so the data chunk needs a pad byte too.
    const Bytes samples = R::Ramp(static_cast<size_t>(format.nBlockAlign) * 3001);
    ASSERT_EQ(wave.WriteDataBytes(samples.data(), static_cast<int32_t>(samples.size())), static_cast<int32_t>(samples.size()));
    wave.CloseFile();
    const std::string info = Shell("soxi -c '" + path + "'; soxi -r '" + path + "'; soxi -b '" + path + "'");
    // soxi prints channels, rate and bits on separate lines. The newlines become spaces, which is
    // why each expected string ends with a space.
    std::string flat = info;
    for (char& ch : flat) ch = ch == '\n' ? ' ' : ch;
    EXPECT_EQ(flat, std::string(c.Expected) + " ");
    // Standard error is merged into the output, so any sox warning makes the comparison fail.
    const std::string raw = Shell("sox '" + path + "' -t raw - 2>&1");
    EXPECT_EQ(raw, std::string(samples.begin(), samples.end()));
  }
}

}  // namespace
