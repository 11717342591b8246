// The wave output call set on the null, capture and ALSA devices.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "AlsaTestConfig.h"
#include "platform/sync/Sync.h"
#include "platform/waveout/DeviceList.h"
#include "platform/waveout/WaveOut.h"

namespace {

class TScopedDevices {
 public:
  // Sets the device list for the object's lifetime and afterwards puts back null, not the earlier
  // value.
  explicit TScopedDevices(const std::string& Devices) { setenv("TARQ_AUDIO_DEVICE", Devices.c_str(), 1); }
  ~TScopedDevices() { setenv("TARQ_AUDIO_DEVICE", "null", 1); }
};

TWaveFormatEx Stereo16(uint32_t Rate = 44100) {
  // PCM, 2 channels, Rate, a byte rate of Rate*4, block align 4, 16 bits and no extra bytes:
  // 176400 bytes a second at 44100 Hz.
  return TWaveFormatEx{WAVE_FORMAT_PCM, 2, Rate, Rate * 4, 4, 16, 0};
}

// Records the notifications one device sends, in order.
struct TRecorder {
  std::mutex Lock;
  std::vector<uint32_t> Messages;
  std::vector<TWaveHdr*> Done;
  std::atomic<int> DoneCount{0};
  std::thread::id Thread;

  // Instance is the TRecorder given to waveOutOpen. The lock guards the vectors because the
  // callback runs on the driver thread while the test reads them; Thread keeps the thread of the
  // latest call.
  static void Callback(HWAVEOUT, uint32_t Msg, uintptr_t Instance, uintptr_t Param1, uintptr_t) {
    auto* self = reinterpret_cast<TRecorder*>(Instance);
    std::lock_guard<std::mutex> guard(self->Lock);
    self->Messages.push_back(Msg);
    self->Thread = std::this_thread::get_id();
    if (Msg == WOM_DONE) {
      self->Done.push_back(reinterpret_cast<TWaveHdr*>(Param1));
      ++self->DoneCount;
    }
  }
  bool WaitForDone(int Count, int TimeoutMs = 5000) {
    // Polls once per millisecond, so the limit is roughly TimeoutMs milliseconds.
    for (int i = 0; i < TimeoutMs && DoneCount < Count; ++i) SleepMs(1);
    return DoneCount >= Count;
  }
};

// Buffers of consecutive 16-bit stereo frames; frame i holds (i, -i).
struct TBuffers {
  std::vector<std::vector<char>> Data;
  std::vector<TWaveHdr> Headers;
  // Each buffer holds Frames*4 bytes for two 16-bit channels. Frame f of buffer b holds
  // b*Frames+f, cut to 16 bits, on the left and its negative on the right, so the values count up
  // across all buffers.
  TBuffers(int Count, int Frames) : Data(Count, std::vector<char>(Frames * 4)), Headers(Count) {
    for (int b = 0; b < Count; ++b) {
      auto* s = reinterpret_cast<int16_t*>(Data[b].data());
      for (int f = 0; f < Frames; ++f) s[2 * f] = static_cast<int16_t>(b * Frames + f), s[2 * f + 1] = -s[2 * f];
      // Only the data pointer and length are set; every other header field starts at zero.
      Headers[b] = TWaveHdr{Data[b].data(), static_cast<uint32_t>(Frames * 4), 0, 0, 0, 0, nullptr, 0};
    }
  }
  // All buffers back to back: the bytes a device should have played, in queue order.
  std::vector<char> All() const {
    std::vector<char> all;
    for (const auto& d : Data) all.insert(all.end(), d.begin(), d.end());
    return all;
  }
};

// Prepares and queues each header in turn; a failure ends the loop through ASSERT.
void QueueAll(HWAVEOUT Device, TBuffers& Buffers) {
  for (TWaveHdr& h : Buffers.Headers) {
    ASSERT_EQ(waveOutPrepareHeader(Device, &h, sizeof(h)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(Device, &h, sizeof(h)), MMSYSERR_NOERROR);
  }
}

uint32_t SamplePosition(HWAVEOUT Device) {
  // TIME_SAMPLES asks for the position in sample frames.
  TMMTime time{TIME_SAMPLES, 0};
  EXPECT_EQ(waveOutGetPosition(Device, &time, sizeof(time)), MMSYSERR_NOERROR);
  return time.Value;
}

std::string ErrorText(MMRESULT Result) {
  char text[MAXERRORLENGTH];
  // Gives (none) when there is no text for Result.
  return waveOutGetErrorText(Result, text, sizeof(text)) == MMSYSERR_NOERROR ? text : "(none)";
}

std::vector<char> ReadAll(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opens device 0 reporting to Listener's static Callback, with Listener as the user value.
template <typename TListener>
MMRESULT OpenWithCallback(HWAVEOUT& Device, const TWaveFormatEx& Format, TListener& Listener) {
  // Device 0 is the first entry of TARQ_AUDIO_DEVICE.
  return waveOutOpen(&Device, 0, &Format, &TListener::Callback, reinterpret_cast<uintptr_t>(&Listener),
                     CALLBACK_FUNCTION);
}

class WaveOutDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarq-dev-XXXXXX").string();
    Dir = mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::filesystem::path Dir;
};

TEST(WaveOutDeviceList, ParsesEntries) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Names;
  } cases[] = {
      {"null", {"Null output"}},
      {"alsa:hw:1,0", {"ALSA: hw:1,0"}},
      {"capture:/tmp/a.wav,fast ; null", {"Capture: /tmp/a.wav", "Null output"}},
      {"bogus;;capture:;alsa:", {}},
      {"", {}},
  };
  // Unknown kinds and entries without a target are dropped, blanks around separators are ignored,
  // and the fast option does not show in the name.
  for (const TCase& c : cases) {
    std::vector<std::string> names;
    for (const TDeviceEntry& e : ParseDeviceList(c.Text)) names.push_back(e.Name());
    EXPECT_EQ(names, c.Names) << c.Text;
  }
  const auto fast = ParseDeviceList("capture:/tmp/a.wav,fast;capture:/tmp/b.wav");
  ASSERT_EQ(fast.size(), 2u);
  EXPECT_TRUE(fast[0].Fast);
  EXPECT_FALSE(fast[1].Fast);
  EXPECT_EQ(fast[1].Target, "/tmp/b.wav");
}

TEST_F(WaveOutDevice, CountsAndCapabilities) {
  TScopedDevices devices("null;alsa:whatever");
  // Each entry of the list counts as one device.
  EXPECT_EQ(waveOutGetNumDevs(), 2u);
  TWaveOutCaps caps{};
  ASSERT_EQ(waveOutGetDevCaps(1, &caps, sizeof(caps)), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "ALSA: whatever");
  EXPECT_EQ(caps.dwFormats, 0xFFFu);
  // WAVE_MAPPER reports the first device.
  EXPECT_EQ(waveOutGetDevCaps(WAVE_MAPPER, &caps, sizeof(caps)), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Null output");
  // Index 2 lies past the two devices.
  EXPECT_EQ(waveOutGetDevCaps(2, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);

  const TWaveFormatEx good = Stereo16();
  TWaveFormatEx odd = good;
  odd.wBitsPerSample = 12;
  // WAVE_FORMAT_QUERY only checks the format and opens nothing, so no handle is needed.
  EXPECT_EQ(waveOutOpen(nullptr, 0, &good, nullptr, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutOpen(nullptr, 0, &odd, nullptr, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
}

TEST_F(WaveOutDevice, UnnamedAlsaDefaultCountsOnlyWhenItOpens) {
  TScopedDevices devices("alsa");
  {
    TAlsaTestConfig alsa(Dir);
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
  }
  TAlsaTestConfig alsa(Dir, false);
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
}

TEST_F(WaveOutDevice, BuffersComeBackInOrderOnTheDriverThreadAndResetReturnsTheRest) {
  TScopedDevices devices("null");
  TRecorder recorder;
  HWAVEOUT device = nullptr;
  const TWaveFormatEx format = Stereo16();
  ASSERT_EQ(OpenWithCallback(device, format, recorder), MMSYSERR_NOERROR);
  // 20 buffers of 2205 frames, 50 ms each at 44100 Hz: 1 s in all.
  TBuffers buffers(20, 2205);  // 20 x 50 ms
  QueueAll(device, buffers);
  // Waiting for two buffers makes sure playback is under way before the calls that must fail while
  // buffers are queued.
  ASSERT_TRUE(recorder.WaitForDone(2));
  // Close is refused while buffers are still queued.
  EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(device, &buffers.Headers[19], sizeof(TWaveHdr)), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(recorder.DoneCount, 20);  // every buffer is back when the reset returns
  // Reset also puts the position back to 0.
  EXPECT_EQ(SamplePosition(device), 0u);
  for (TWaveHdr& h : buffers.Headers) {
    EXPECT_TRUE(h.dwFlags & WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(device, &h, sizeof(h)), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  // The handle is invalid after close.
  EXPECT_EQ(waveOutPause(device), MMSYSERR_INVALHANDLE);
  std::vector<TWaveHdr*> expected;
  for (TWaveHdr& h : buffers.Headers) expected.push_back(&h);
  // Buffers came back in the order they were queued.
  EXPECT_EQ(recorder.Done, expected);
  EXPECT_EQ(recorder.Messages.front(), WOM_OPEN);
  EXPECT_EQ(recorder.Messages.back(), WOM_CLOSE);
  // The last callback, WOM_CLOSE, also came from a thread other than the test's.
  EXPECT_NE(recorder.Thread, std::this_thread::get_id());
}

struct TSelfCloser {
  std::atomic<int> CloseResult{-1};
  std::atomic<bool> Closed{false};
  static void Callback(HWAVEOUT Device, uint32_t Msg, uintptr_t Instance, uintptr_t, uintptr_t) {
    auto* self = reinterpret_cast<TSelfCloser*>(Instance);
    // Closes from inside WOM_DONE, once the only buffer is done; the test expects this to succeed
    // and then to deliver WOM_CLOSE.
    if (Msg == WOM_DONE) self->CloseResult = static_cast<int>(waveOutClose(Device));
    if (Msg == WOM_CLOSE) self->Closed = true;
  }
};

TEST_F(WaveOutDevice, ClosedFromItsOwnDoneNotification) {
  TScopedDevices devices("null");
  TSelfCloser closer;
  HWAVEOUT device = nullptr;
  const TWaveFormatEx format = Stereo16();
  ASSERT_EQ(OpenWithCallback(device, format, closer), MMSYSERR_NOERROR);
  // A single 10 ms buffer of 441 frames.
  TBuffers buffers(1, 441);
  QueueAll(device, buffers);
  for (int i = 0; i < 2000 && !closer.Closed; ++i) SleepMs(1);
  EXPECT_TRUE(closer.Closed);
  EXPECT_EQ(closer.CloseResult, static_cast<int>(MMSYSERR_NOERROR));
  EXPECT_EQ(waveOutPause(device), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutDevice, PausedCaptureWritesOnlyWhatWasHeard) {
  const std::filesystem::path file = Dir / "paced.wav";
  TScopedDevices devices("capture:" + file.string());
  TRecorder recorder;
  HWAVEOUT device = nullptr;
  const TWaveFormatEx format = Stereo16();
  ASSERT_EQ(OpenWithCallback(device, format, recorder), MMSYSERR_NOERROR);
  // 10 buffers of 4410 frames, 100 ms each: 1 s.
  TBuffers buffers(10, 4410);  // 1 s
  QueueAll(device, buffers);
  SleepMs(300);
  ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
  const uint32_t heard = SamplePosition(device);
  SleepMs(200);
  // A paused device does not advance.
  EXPECT_EQ(SamplePosition(device), heard);
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  // The test expects no .part file beside the target once the device is closed.
  EXPECT_FALSE(std::filesystem::exists(Dir / "paced.wav.part"));
  const std::vector<char> bytes = ReadAll(file);
  // The 44-byte header plus 4 bytes for each frame heard; the reset dropped the rest.
  ASSERT_EQ(bytes.size(), 44 + heard * 4u);
  const std::vector<char> all = buffers.All();
  EXPECT_TRUE(std::equal(bytes.begin() + 44, bytes.end(), all.begin()));
  uint32_t dataSize;
  // Offset 40 of the canonical 44-byte header holds the data chunk length.
  std::memcpy(&dataSize, bytes.data() + 40, 4);
  EXPECT_EQ(dataSize, heard * 4u);
}

// The fast device takes buffers in batches; the last few of a stream, short of a batch, must
// still be written and returned at once rather than when the driver next looks by itself.
TEST_F(WaveOutDevice, FastCaptureReturnsBuffersShortOfABatchPromptly) {
  const std::filesystem::path file = Dir / "fast.wav";
  TScopedDevices devices("capture:" + file.string() + ",fast");
  TRecorder recorder;
  HWAVEOUT device = nullptr;
  const TWaveFormatEx format = Stereo16();
  ASSERT_EQ(OpenWithCallback(device, format, recorder), MMSYSERR_NOERROR);
  // 16 buffers of 1024 frames; the first 3 are fewer than a batch.
  TBuffers buffers(16, 1024);
  for (TWaveHdr& h : buffers.Headers) ASSERT_EQ(waveOutPrepareHeader(device, &h, sizeof(h)), MMSYSERR_NOERROR);
  for (int b = 0; b < 3; ++b) ASSERT_EQ(waveOutWrite(device, &buffers.Headers[b], sizeof(TWaveHdr)), MMSYSERR_NOERROR);
  // With a 200 ms limit, the three must come back without waiting for a batch to fill.
  EXPECT_TRUE(recorder.WaitForDone(3, 200));
  for (int b = 3; b < 16; ++b) ASSERT_EQ(waveOutWrite(device, &buffers.Headers[b], sizeof(TWaveHdr)), MMSYSERR_NOERROR);
  EXPECT_TRUE(recorder.WaitForDone(16, 200));
  for (TWaveHdr& h : buffers.Headers) ASSERT_EQ(waveOutUnprepareHeader(device, &h, sizeof(h)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  const std::vector<char> bytes = ReadAll(file);
  const std::vector<char> all = buffers.All();
  ASSERT_EQ(bytes.size(), 44 + all.size());
  EXPECT_TRUE(std::equal(bytes.begin() + 44, bytes.end(), all.begin()));
}

// Writes beyond Bytes fail as on a full disk while this lives.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    // Keeps the old limit and signal handler so the destructor can restore them.
    getrlimit(RLIMIT_FSIZE, &FOld);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit stays as it was.
    rlimit limit{Bytes, FOld.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }

 private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};

TEST_F(WaveOutDevice, FullDiskLeavesTheOldCaptureFileAndSaysWhy) {
  const std::filesystem::path file = Dir / "kept.wav";
  std::ofstream(file) << "the user's file";
  TScopedDevices devices("capture:" + file.string() + ",fast");
  TRecorder recorder;
  HWAVEOUT device = nullptr;
  const TWaveFormatEx format = Stereo16();
  ASSERT_EQ(OpenWithCallback(device, format, recorder), MMSYSERR_NOERROR);
  MMRESULT closed;
  {
    // Each buffer holds 2205*4 = 8820 bytes, so with the 44-byte header the limit is reached
    // within the second buffer.
    TFileSizeLimit limit(16384);
    // Twenty 50 ms buffers: the file's write buffer fills and fails well before the last.
    TBuffers buffers(20, 2205);
    QueueAll(device, buffers);
    SleepMs(100);
    EXPECT_LT(recorder.DoneCount, 20);  // after the failure the rest plays at real time
    EXPECT_TRUE(recorder.WaitForDone(20));
    // All 20*2205 frames still count as played despite the failed writes.
    EXPECT_EQ(SamplePosition(device), 20 * 2205u);
    // Closed while the limit still holds, so the close reports the write failure.
    closed = waveOutClose(device);
  }
  EXPECT_NE(closed, MMSYSERR_NOERROR);
  // The error text carries the target path and the system's message for the failed write.
  EXPECT_NE(ErrorText(closed).find(file.string() + ": File too large"), std::string::npos) << ErrorText(closed);
  // The user's file keeps its old content: the failed capture did not replace it.
  EXPECT_EQ(ReadAll(file), std::vector<char>({'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's', ' ', 'f', 'i', 'l', 'e'}));
  EXPECT_FALSE(std::filesystem::exists(Dir / "kept.wav.part"));
}

TEST_F(WaveOutDevice, CaptureIntoAMissingFolderFailsWithItsPath) {
  const std::string path = (Dir / "no-such-dir" / "x.wav").string();
  TScopedDevices devices("capture:" + path);
  HWAVEOUT device = nullptr;
  const TWaveFormatEx format = Stereo16();
  // CALLBACK_NULL asks for no notifications; only the open result matters here.
  const MMRESULT result = waveOutOpen(&device, 0, &format, nullptr, 0, CALLBACK_NULL);
  EXPECT_NE(result, MMSYSERR_NOERROR);
  // The error text names the path that could not be opened.
  EXPECT_NE(ErrorText(result).find(path), std::string::npos) << ErrorText(result);
}

TEST_F(WaveOutDevice, AlsaPassesSamplesThroughUnchanged) {
  // The PCM tarq_tap writes what it receives to alsa.TapFile(), which the last check compares with
  // the buffers.
  TAlsaTestConfig alsa(Dir);
  TScopedDevices devices("alsa:tarq_tap");
  TRecorder recorder;
  HWAVEOUT device = nullptr;
  const TWaveFormatEx format = Stereo16();
  ASSERT_EQ(OpenWithCallback(device, format, recorder), MMSYSERR_NOERROR);
  TBuffers buffers(8, 3000);
  QueueAll(device, buffers);
  ASSERT_TRUE(recorder.WaitForDone(8));
  // 8 * 3000 frames were played.
  EXPECT_EQ(SamplePosition(device), 8 * 3000u);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  EXPECT_TRUE(ReadAll(alsa.TapFile()) == buffers.All());
}

TEST_F(WaveOutDevice, AlsaPcmThatDoesNotExistIsAReadableOpenError) {
  TAlsaTestConfig alsa(Dir);
  TScopedDevices devices("alsa:tarq_missing");
  HWAVEOUT device = nullptr;
  const TWaveFormatEx format = Stereo16();
  const MMRESULT result = waveOutOpen(&device, 0, &format, nullptr, 0, CALLBACK_NULL);
  EXPECT_NE(result, MMSYSERR_NOERROR);
  // A failed open leaves the handle null.
  EXPECT_EQ(device, nullptr);
  EXPECT_NE(ErrorText(result).find("tarq_missing"), std::string::npos) << ErrorText(result);
}

TEST(WaveOutErrorText, UnknownNumbersHaveNoText) {
  char text[MAXERRORLENGTH];
  EXPECT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, text, sizeof(text)), MMSYSERR_NOERROR);
  EXPECT_STREQ(text, "The specified format is not supported or cannot be translated.");
  // 999 is no known result code, so there is no text for it.
  EXPECT_NE(waveOutGetErrorText(999, text, sizeof(text)), MMSYSERR_NOERROR);
  char tiny[8];
  EXPECT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, tiny, sizeof(tiny)), MMSYSERR_NOERROR);
  // A buffer that is too small gets as much as fits with its terminating zero: 7 characters in 8
  // bytes.
  EXPECT_STREQ(tiny, "The spe");
}

}  // namespace
