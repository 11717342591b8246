/*
 * Checks TMMConnector, which receives buffers at the end of a chain and hands slices of them to
 * attached displays. FakeDisplay records the first byte and the time of each refresh and counts
 * resets. Buffer marks every 1024-byte quarter, so a first byte names the slice that was shown.
 * Chain links a source carrying a format to the connector with 4096-byte buffers; Start opens
 * before starting, and the destructor stops and then closes. Tests cover immediate and real-time
 * display, the speed limit, display removal, the real-time lock while open, formats that cannot be
 * shown, manual triggering across threads, the idle hook, pausing and conversion.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/Connector.h"
#include "engine/Errors.h"
#include "platform/msgloop/MessageQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

// A display that records what it is given.
class FakeDisplay : public TMMDisplayFeed {
 public:
  // The size is the slice length this display asks for; each refresh must deliver exactly that
  // many bytes.
  explicit FakeDisplay(int32_t size) : size(size) {}
  // NotifyFeedRemoval makes the connector drop this display from every slot, as the deletion test
  // shows.
  ~FakeDisplay() override { NotifyFeedRemoval(); }
  int32_t RefreshSize() const override { return size; }
  void SetPCMFormat(const TWaveFormatEx* f) override { format = *f; }
  void RefreshPCMData(const void* buffer, int32_t bytes) override {
    EXPECT_EQ(bytes, size);
    // Only the first byte is kept, because the Buffer marker makes it identify the slice: tag +
    // quarter index.
    firstBytes.push_back(*static_cast<const uint8_t*>(buffer));
    times.push_back(Clock::now());
  }
  void ResetData() override { ++resets; }
  int32_t size;
  TWaveFormatEx format{};
  std::vector<uint8_t> firstBytes;
  std::vector<Clock::time_point> times;
  int resets = 0;
};

// A buffer whose every 1024-byte quarter starts with its own marker (Tag + quarter).
struct Buffer {
  // Always allocates 4096 data bytes, but records only the given count. With tag 100 the quarters
  // start with 100, 101, 102 and 103.
  explicit Buffer(uint32_t bytes, uint8_t tag = 0) : header(AllocWaveHeader(4096)) {
    for (uint32_t i = 0; i < 4096; ++i) header->lpData[i] = static_cast<char>(tag + i / 1024);
    header->dwBytesRecorded = bytes;
  }
  ~Buffer() { FreeWaveHeader(header); }
  PMMWaveHdr header;
};

// A connector behind a source of 16-bit stereo at the given rate, opened with 4096-byte buffers.
struct Chain {
  // The format is set on the source before linking, so SetOutput already carries it to the
  // connector. The tag argument replaces wFormatTag to feed in data that is not PCM.
  explicit Chain(bool realTime, bool synchronize, uint32_t rate = 22050, uint16_t tag = WAVE_FORMAT_PCM) {
    TWaveFormatEx format{};
    pcmBuildWaveHeader(&format, 16, 2, static_cast<int32_t>(rate));
    format.wFormatTag = tag;
    source.SetPWaveFormat(&format);
    connector.SetRealTime(realTime);
    connector.SetSynchronize(synchronize);
    source.SetOutput(&connector);
    connector.SetBufferSize(4096);
  }
  // Opened must come first, because Started is ignored on a component that is not open.
  void Start() {
    connector.Opened();
    connector.Started();
  }
  ~Chain() {
    connector.Stopped();
    connector.Closed();
  }
  TMMDSPComponent source;
  TMMConnector connector;
};

}  // namespace

// Without real time each BufferReady shows only its first 1024-byte slice, at once.
TEST(Connector, ImmediateModeShowsTheFirstSliceOfEveryBuffer) {
  Chain chain(false, false);
  FakeDisplay display(1024);
  chain.connector.SetSpectrum1(&display);
  chain.Start();
  // The display received the PCM format when the chain started: 16-bit stereo gives 4-byte blocks.
  EXPECT_EQ(display.format.nSamplesPerSec, 22050u);
  EXPECT_EQ(display.format.nBlockAlign, 4);
  for (uint8_t tag : {0, 10, 20}) {
    Buffer buffer(4096, tag);
    chain.connector.BufferReady(buffer.header);
  }
  EXPECT_EQ(display.firstBytes, (std::vector<uint8_t>{0, 10, 20}));
  EXPECT_EQ(chain.connector.SpectrumRefreshes(), 3);
  Buffer shorter(512);  // shorter than one slice: nothing to show
  chain.connector.BufferReady(shorter.header);
  EXPECT_EQ(display.firstBytes.size(), 3u);
}

// In real time the slices of a buffer are spread over its playing time rather than shown together.
TEST(Connector, RealTimeSlicesAreShownWhenTheirAudioIsHeard) {
  Chain chain(true, true);
  FakeDisplay display(1024);
  chain.connector.SetSpectrum1(&display);
  chain.Start();
  // The connector must already be triggering, or the buffer below would be handed in before timed
  // display has begun.
  ASSERT_TRUE(PumpUntil([&] { return chain.connector.Triggering(); }, 1000));
  Buffer heard(4096, 100), finished(4096, 0);
  finished.header->lpNextHdr = heard.header;  // with Synchronize the buffer heard next is shown
  const Clock::time_point arrival = Clock::now();
  chain.connector.BufferReady(finished.header);
  ASSERT_TRUE(PumpUntil([&] { return display.times.size() >= 4; }, 1000));
  PumpUntil([] { return false; }, 30);  // no fifth slice
  ASSERT_EQ(display.times.size(), 4u);
  EXPECT_EQ(display.firstBytes, (std::vector<uint8_t>{100, 101, 102, 103}));
  const double due[] = {0, 11.61, 23.22, 34.83};  // 1024 bytes at 88200 bytes per second
  // Never shown before its audio is heard; how late a loaded machine shows it is not asserted.
  for (int i = 0; i < 4; ++i) {
    const double ms = std::chrono::duration<double, std::milli>(display.times[i] - arrival).count();
    // Each slice may come at most half a millisecond before its due time.
    EXPECT_GE(ms, due[i] - 0.5) << "slice " << i;
  }
}

// SetSpeed keeps the value within 1 to 5000: 0 is stored as 1 and 9000 as 5000. MaxSpeed() follows
// the value just stored.
TEST(Connector, SpeedIsLimited) {
  TMMConnector connector;
  const struct { int set, stored; } cases[] = {{0, 1}, {9000, 5000}, {4000, 4000}};
  for (const auto& c : cases) {
    connector.SetSpeed(c.set);
    EXPECT_EQ(connector.Speed(), c.stored);
    EXPECT_EQ(TMMConnector::MaxSpeed(), c.stored);
  }
}

TEST(Connector, DisplaysAreClearedAndLetGo) {
  Chain chain(false, false);
  chain.connector.SetRefreshOnStop(false);
  // The display is created on the heap so it can be deleted while the connector still holds it.
  auto* display = new FakeDisplay(1024);
  chain.connector.SetSpectrum(1, display);
  chain.connector.SetSpectrum(2, display);  // the spectrum slots take the same display twice
  EXPECT_EQ(chain.connector.Spectrum(2), display);
  chain.Start();
  chain.connector.SetEnabled(false);  // clears even without RefreshOnStop
  // Each slot resets its display, so the display shared by two slots is reset twice.
  EXPECT_EQ(display->resets, 2);
  chain.connector.SetEnabled(true);
  // Deleting the display empties both slots through its removal notice.
  delete display;
  EXPECT_EQ(chain.connector.Spectrum(1), nullptr);
  EXPECT_EQ(chain.connector.Spectrum(2), nullptr);
  Buffer buffer(4096);
  chain.connector.BufferReady(buffer.header);  // nothing left to refresh, nothing touched
  EXPECT_EQ(chain.connector.SpectrumRefreshes(), 0);
}

// With RefreshOnStop left as the Chain sets it, Stopped resets the display exactly once.
TEST(Connector, StopClearsDisplaysWhenAsked) {
  FakeDisplay display(1024);
  {
    Chain chain(false, false);
    chain.connector.SetSpectrum1(&display);
    chain.Start();
    chain.connector.Stopped();
    EXPECT_EQ(display.resets, 1);
  }
}

// The connector is open after Start, so changing RealTime throws and keeps the old value.
TEST(Connector, RealTimeCannotChangeWhileOpen) {
  Chain chain(false, false);
  chain.Start();
  try {
    chain.connector.SetRealTime(true);
    FAIL() << "accepted while open";
  } catch (const EMMConnectorError& e) {
    EXPECT_STREQ(e.what(), "Change to property while device was open");
  }
  EXPECT_FALSE(chain.connector.RealTime());
}

// ADPCM data with AutoConvert off cannot be shown, so the connector stays inactive and ignores
// buffers.
TEST(Connector, DataItCannotShowLeavesItInactive) {
  Chain chain(false, false, 22050, 2 /* ADPCM */);
  chain.connector.SetAutoConvert(false);
  FakeDisplay display(1024);
  chain.connector.SetSpectrum1(&display);
  chain.Start();
  EXPECT_FALSE(chain.connector.Active());
  Buffer buffer(4096);
  chain.connector.BufferReady(buffer.header);
  EXPECT_TRUE(display.firstBytes.empty());
}

// With AutoTrigger off, BufferReady only stores the buffer, and each Trigger shows one slice. From
// another thread, Trigger posts a message that runs only when the main thread pumps; a second post
// while one is pending is dropped. On the main thread it shows the next slice at once: slice 0,
// then 1.
TEST(Connector, ManualTriggerFromAnotherThreadRunsOnTheMainThread) {
  Chain chain(false, false);
  chain.connector.SetAutoTrigger(false);
  FakeDisplay display(1024);
  chain.connector.SetSpectrum1(&display);
  chain.Start();
  Buffer buffer(4096);
  chain.connector.BufferReady(buffer.header);
  EXPECT_TRUE(display.firstBytes.empty());  // no pass of its own
  std::thread other([&] {
    chain.connector.Trigger();
    chain.connector.Trigger();  // one already pending: ignored
  });
  other.join();
  EXPECT_TRUE(display.firstBytes.empty());
  PumpMessages();
  EXPECT_EQ(display.firstBytes, (std::vector<uint8_t>{0}));
  chain.connector.Trigger();  // on the main thread: at once, the next slice
  EXPECT_EQ(display.firstBytes, (std::vector<uint8_t>{0, 1}));
}

// The idle hook exists only while some real-time connector with EnterIdle is registered in the
// loop, and turning AutoTrigger off unregisters it.
TEST(Connector, IdleHookLivesWhileARealTimeConnectorIsRegistered) {
  Chain chain(true, false);
  chain.connector.SetEnterIdle(true);
  FakeDisplay display(1024);
  chain.connector.SetSpectrum1(&display);
  chain.Start();
  EXPECT_TRUE(TMMConnector::IdleHookInstalled());
  ASSERT_TRUE(PumpUntil([&] { return chain.connector.Triggering(); }, 1000));
  chain.connector.SetAutoTrigger(false);  // unregisters: no connector left in the loop
  EXPECT_FALSE(TMMConnector::IdleHookInstalled());
  EXPECT_FALSE(chain.connector.Triggering());
  // EnterIdle is switched off again before the chain is destroyed.
  chain.connector.SetEnterIdle(false);
}

// At 22050 Hz 16-bit stereo, a 4096-byte buffer lasts 4096 / 88200 s, about 46 ms, which sets the
// pause timer's period.
TEST(Connector, PausedRealTimeDisplaysKeepShowingSilence) {
  Chain chain(true, false);
  FakeDisplay display(1024);
  chain.connector.SetSpectrum1(&display);
  chain.Start();
  ASSERT_TRUE(PumpUntil([&] { return chain.connector.Triggering(); }, 1000));
  Buffer buffer(4096, 100);
  chain.connector.BufferReady(buffer.header);
  // All four slices of the buffer must have been shown before pausing, so every later entry comes
  // from the pause timer.
  ASSERT_TRUE(PumpUntil([&] { return display.firstBytes.size() >= 4; }, 1000));
  chain.connector.Paused();
  // The pause timer runs once per buffer time (46 ms here) and hands out the silence again.
  ASSERT_TRUE(PumpUntil([&] { return display.firstBytes.size() >= 12; }, 1000));
  for (size_t i = 4; i < display.firstBytes.size(); ++i) EXPECT_EQ(display.firstBytes[i], 0) << i;
  // After Restarted the silence stops: once a short settling time has passed, the count holds for
  // a further 120 ms.
  chain.connector.Restarted();
  PumpUntil([] { return false; }, 20);
  const size_t settled = display.firstBytes.size();
  PumpUntil([] { return false; }, 120);
  EXPECT_EQ(display.firstBytes.size(), settled);
}

TEST(Connector, OtherDataIsConvertedForTheDisplays) {
  // 8 kHz mu-law: the displays get 16-bit PCM, and a mu-law 0x80 reads as 32124 (0x7D7C).
  Chain chain(false, false, 8000, 7 /* mu-law */);
  // Replaces the Chain's format with mono 8-bit mu-law, one byte per sample.
  TWaveFormatEx mulaw{7, 1, 8000, 8000, 1, 8, 0};
  chain.source.SetPWaveFormat(&mulaw);
  FakeDisplay display(256);
  chain.connector.SetSpectrum1(&display);
  // The display is told 16-bit PCM as soon as it is attached, before the chain starts.
  EXPECT_EQ(display.format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(display.format.wBitsPerSample, 16);
  chain.Start();
  ASSERT_TRUE(chain.connector.Active());
  Buffer buffer(4096);
  std::memset(buffer.header->lpData, 0x80, 4096);
  chain.connector.BufferReady(buffer.header);
  // 32124 is 0x7D7C, and its low byte 0x7C comes first in the little-endian 16-bit samples.
  EXPECT_EQ(display.firstBytes, (std::vector<uint8_t>{0x7C}));
}
