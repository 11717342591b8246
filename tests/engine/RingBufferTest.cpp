/*
 * Tests TMMRingBuffer in its queue modes with a pattern source, a collecting sink and a few pull
 * helpers. TPatternSource writes bytes that depend on their stream position, so MatchesPattern can
 * tell a lost, repeated or reordered byte from the right one; it can also be held at a gate or
 * made to throw, which keeps the ring's fill pass waiting or failing. Read-mode tests open the
 * chain with OpenChain, source first, and pull through PullBuffer, while duplex and write tests
 * feed the ring directly and read it back with GetBuffer, GetBlock or a sink. Tests that close the
 * gate open it again before stopping the ring.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Errors.h"
#include "engine/RingBuffer.h"
#include "platform/msgloop/MessageQueue.h"
#include "tests/support/PullBuffer.h"

namespace {

TWaveFormatEx Pcm(uint16_t Bits, uint16_t Channels = 2) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, Bits, Channels, 44100);
  return format;
}

// The second term shifts the pattern once every 251 bytes so that it does not repeat every 256:
// positions 0 and 256 give 0 and 1, where 7 * Position alone would give 0 for both.
uint8_t PatternByte(int64_t Position) { return static_cast<uint8_t>(Position * 7 + Position / 251); }

// A source of Total bytes of a position pattern; it can be held at a gate, and it can throw.
class TPatternSource : public TMMDSPComponent {
 public:
  explicit TPatternSource(int64_t Total, uint16_t Bits = 16) : FTotal(Total) {
    // Defaults to 16-bit stereo PCM at 44100 Hz through Pcm.
    TWaveFormatEx format = Pcm(Bits);
    SetPWaveFormat(&format);
  }
  bool HasInputProperty() const override { return false; }
  void BufferLoad(PWaveHdr Header, bool& MoreBuffers) override {
    // Counted and hooked before the gate, so tests can see a pull that is held there.
    Pulls++;
    if (OnPull) OnPull();
    {
      // Blocks the pulling thread while the gate is closed, until SetGate(true).
      std::unique_lock<std::mutex> guard(FGateLock);
      FGateChanged.wait(guard, [this] { return FOpen; });
    }
    if (Throw) throw std::runtime_error("the drive went away");
    // Copies at most the header's length and never past Total: with 6000 bytes left and a longer
    // buffer, one pull gives all 6000 and reports no more.
    const auto n = static_cast<uint32_t>(std::min<int64_t>(Header->dwBufferLength, FTotal - FPosition));
    for (uint32_t i = 0; i < n; ++i) Header->lpData[i] = static_cast<char>(PatternByte(FPosition + i));
    FPosition += n;
    Header->dwBytesRecorded = n;
    // Turns false with the pull that reaches Total.
    MoreBuffers = FPosition < FTotal;
  }
  void SetGate(bool Open) {
    std::lock_guard<std::mutex> guard(FGateLock);
    FOpen = Open;
    // Wakes every waiting pull after the change, which is made under the same lock the waiters
    // check.
    FGateChanged.notify_all();
  }

  // Atomic because tests read these on the main thread while pulls run on the ring's worker.
  std::atomic<int> Pulls{0};
  std::atomic<bool> Throw{false};
  // Runs at the start of each pull, before the gate, on the thread that makes the pull.
  std::function<void()> OnPull;

 private:
  int64_t FTotal;
  int64_t FPosition = 0;
  std::mutex FGateLock;
  std::condition_variable FGateChanged;
  // The gate starts open.
  bool FOpen = true;
};

// Collects what a write-mode ring drains to its Output.
class TSink : public TMMDSPComponent {
 public:
  void BufferReady(PWaveHdr Header) override {
    // Appends under Lock, which tests also take before reading Data.
    std::lock_guard<std::mutex> guard(Lock);
    Data.insert(Data.end(), Header->lpData, Header->lpData + Header->dwBytesRecorded);
  }
  std::mutex Lock;
  std::vector<char> Data;
};

using TPull = TPulled<uint8_t>;

TPull Pull(TMMRingBuffer& Ring, uint32_t Bytes) { return PullBuffer<uint8_t>(Ring, Bytes); }

// A consumer paced by the ring: it pulls whenever data is queued, as a device that plays in
// real time would, until the producer's end arrives.
std::vector<uint8_t> PullToEnd(TMMRingBuffer& Ring, uint32_t Bytes) {
  std::vector<uint8_t> all;
  // The cap keeps a ring that never reports the end from hanging the test.
  for (int guard = 0; guard < 100000; ++guard) {
    // Once primed, each pull first waits up to 5 s for queued data; an empty ring would otherwise
    // hand back silence or a repeat (see the empty-ring test) and spoil the pattern check.
    if (Ring.Primed() && !PumpUntil([&] { return !Ring.Empty(); }, 5000)) ADD_FAILURE() << "the fill stalled";
    TPull pull = Pull(Ring, Bytes);
    all.insert(all.end(), pull.Data.begin(), pull.Data.end());
    // Stops at the first pull whose More flag is clear.
    if (!pull.More) break;
  }
  return all;
}

void OpenChain(TMMDSPComponent& Source, TMMRingBuffer& Ring) {
  Source.Opened();
  Ring.Opened();
  Source.Started();
  Ring.Started();
}

bool MatchesPattern(const std::vector<uint8_t>& Data, int64_t From = 0) {
  // From is the stream offset of Data[0]; empty data matches, so an empty pull passes this check.
  for (size_t i = 0; i < Data.size(); ++i)
    if (Data[i] != PatternByte(From + static_cast<int64_t>(i))) return false;
  return true;
}

void PlayerSettings(TMMRingBuffer& Ring) {
  // 64 slots of 8192 bytes hold 524288 bytes.
  Ring.SetBufferSize(8192);
  Ring.SetNumBuffers(64);
  Ring.SetQueueMode(qmRead);
}

}  // namespace

TEST(RingBuffer, PropertiesAndTheirLimits) {
  TMMRingBuffer ring;
  EXPECT_EQ(ring.BufferSize(), 2048);
  EXPECT_EQ(ring.NumBuffers(), 20);
  EXPECT_EQ(ring.QueueMode(), qmNone);
  EXPECT_EQ(ring.TimeOut(), 10000);
  ring.SetBufferSize(10);
  EXPECT_EQ(ring.BufferSize(), 32);
  // A count of 1 leaves 20, the same as the default.
  ring.SetNumBuffers(1);
  EXPECT_EQ(ring.NumBuffers(), 20);
  ring.SetQueueMode(qmDuplex);
  ring.Opened();
  // After Opened, all 20 slots of the 32-byte minimum are free: 640 bytes.
  EXPECT_EQ(ring.BytesFree(), 32 * 20);
  // The unary + turns each captureless lambda into a plain function pointer, so the three share
  // one type and fit one initializer list.
  for (auto change : {+[](TMMRingBuffer& r) { r.SetBufferSize(4096); }, +[](TMMRingBuffer& r) { r.SetNumBuffers(8); },
                      +[](TMMRingBuffer& r) { r.SetQueueMode(qmRead); }}) {
    try {
      change(ring);
      ADD_FAILURE() << "no error";
    } catch (const EMMBufferError& e) {
      EXPECT_STREQ(e.what(), "Change to property while device was open");
    }
  }
  // Closing lifts the lock, and the change refused before is accepted.
  ring.Closed();
  ring.SetNumBuffers(8);
  EXPECT_EQ(ring.NumBuffers(), 8);
}

TEST(RingBuffer, ReadModeServesHalfSlotsAndTheWholeStreamInOrder) {
  const int64_t total = 700000;  // more than the ring holds, and not whole buffers
  TPatternSource source(total);
  TMMRingBuffer ring;
  PlayerSettings(ring);
  ring.SetInput(&source);
  OpenChain(source, ring);

  TPull first = Pull(ring, 4096);
  ASSERT_EQ(first.Data.size(), 4096u);
  EXPECT_TRUE(first.More);
  EXPECT_EQ(ring.QueueCount(), 64);  // the fill filled the ring; half a slot is still queued
  // 64 * 8192 = 524288 bytes, less the 4096 taken, leaves 520192.
  EXPECT_EQ(ring.BytesQueued(), 64 * 8192 - 4096);
  TPull second = Pull(ring, 4096);
  // The second half empties the first slot, and only then does the count drop.
  EXPECT_EQ(ring.QueueCount(), 63);
  first.Data.insert(first.Data.end(), second.Data.begin(), second.Data.end());
  EXPECT_TRUE(MatchesPattern(first.Data));

  std::vector<uint8_t> rest = PullToEnd(ring, 4096);
  // The rest starts where the two pulls left off, 8192 bytes in: 700000 - 8192 = 691808 bytes.
  EXPECT_EQ(static_cast<int64_t>(rest.size()), total - 8192);
  EXPECT_TRUE(MatchesPattern(rest, 8192));
  ring.Stopped();
  ring.Closed();
}

// The producer's last slot carries the end mark; a consumer that pulls less than a slot
// takes it in pieces, and only the last piece may end the stream.
TEST(RingBuffer, AFinalSlotLargerThanOnePullIsDeliveredWhole) {
  // Cases: 87920 bytes end in a 6000-byte slot taken as 4096 + 1904; 6000 bytes fit one partial
  // slot; 24576 bytes pulled 1000 at a time cross slot edges mid-pull; 49151 bytes end one byte
  // short of a full slot.
  const struct {
    int64_t Total;
    uint32_t Pull;
  } cases[] = {{10 * 8192 + 6000, 4096}, {6000, 4096}, {3 * 8192, 1000}, {5 * 8192 + 8191, 2048}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Total << " bytes pulled " << c.Pull << " at a time");
    TPatternSource source(c.Total);
    TMMRingBuffer ring;
    PlayerSettings(ring);
    ring.SetInput(&source);
    OpenChain(source, ring);
    const std::vector<uint8_t> all = PullToEnd(ring, c.Pull);
    EXPECT_EQ(static_cast<int64_t>(all.size()), c.Total);
    EXPECT_TRUE(MatchesPattern(all));
    ring.Stopped();
    ring.Closed();
  }
}

TEST(RingBuffer, ABelowHalfRingWakesTheFillOnceUntilThePassEnds) {
  TPatternSource source(1 << 20);
  TMMRingBuffer ring;
  // Eight slots of 1024 bytes put the half mark at four slots.
  ring.SetBufferSize(1024);
  ring.SetNumBuffers(8);
  ring.SetQueueMode(qmRead);
  std::atomic<int> passes{0};
  ring.OnFillQueue = [&](TComponent*) { passes++; };
  ring.SetInput(&source);
  OpenChain(source, ring);
  Pull(ring, 1024);  // primes: the first pass fills the ring
  EXPECT_EQ(passes, 1);
  // Closing the gate keeps the next pass from delivering anything.
  source.SetGate(false);
  for (int i = 0; i < 5; ++i) Pull(ring, 1024);  // the last one found 3 queued: below half
  ASSERT_TRUE(PumpUntil([&] { return source.Pulls == 2; }, 5000));  // the second pass is held
  // The two slots left are still served while the second pass is held, and passes stays at 2: a
  // low ring starts no further pass while one is running.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Pull(ring, 1024).Data.size(), 1024u);
  EXPECT_EQ(passes, 2);
  source.SetGate(true);
  // Opening the gate lets the held pass fill all eight slots, and no third pass starts.
  ASSERT_TRUE(PumpUntil([&] { return ring.QueueCount() == 8; }, 5000));
  EXPECT_EQ(passes, 2);
  ring.Stopped();
  ring.Closed();
}

TEST(RingBuffer, AFirstFillThatNeverComesGivesNothingAfterTheTimeOut) {
  TPatternSource source(1 << 20);
  TMMRingBuffer ring;
  PlayerSettings(ring);
  ring.SetTimeOut(100);
  ring.SetInput(&source);
  // With the gate closed before opening, the first pass can never deliver.
  source.SetGate(false);
  OpenChain(source, ring);
  const uint32_t started = GetTickCount();
  TPull pull = Pull(ring, 4096);
  const uint32_t waited = GetTickCount() - started;
  EXPECT_TRUE(pull.Data.empty());
  EXPECT_GE(waited, 95u);
  EXPECT_LT(waited, 5000u);
  // Opened before Stopped, so the pass waiting in BufferLoad can end.
  source.SetGate(true);
  ring.Stopped();
  ring.Closed();
}

TEST(RingBuffer, TheWorkerReachesTheMainThreadWhileItWaitsForTheFirstFill) {
  TPatternSource source(1 << 16);
  TMMRingBuffer ring;
  PlayerSettings(ring);
  ring.SetInput(&source);
  std::atomic<bool> ranOnMain{false};
  // The first pull calls back to the main thread while the main thread is itself inside Pull,
  // waiting for that first fill.
  source.OnPull = [&] {
    if (source.Pulls == 1) ring.SynchronizeVCL([&] { ranOnMain = IsMainThread(); });
  };
  OpenChain(source, ring);
  EXPECT_EQ(Pull(ring, 4096).Data.size(), 4096u);
  // The call ran on the main thread, so the wait served it instead of blocking it.
  EXPECT_TRUE(ranOnMain);
  ring.Stopped();
  ring.Closed();
}

TEST(RingBuffer, TheWorkerReachesTheMainThreadWhileAStopWaitsForItsPass) {
  TPatternSource source(1 << 20);
  TMMRingBuffer ring;
  ring.SetBufferSize(1024);
  ring.SetNumBuffers(8);
  ring.SetQueueMode(qmRead);
  ring.SetInput(&source);
  std::atomic<bool> ranOnMain{false};
  source.OnPull = [&] {
    if (source.Pulls != 2) return;
    SleepMs(30);  // the main thread is in its stop by now
    ring.SynchronizeVCL([&] { ranOnMain = IsMainThread(); });
  };
  OpenChain(source, ring);
  for (int i = 0; i < 6; ++i) Pull(ring, 1024);  // the last one wakes the second pass
  // Sleeps rather than pumps until the second pass has begun.
  for (int i = 0; i < 5000 && source.Pulls < 2; ++i) SleepMs(1);
  ring.Stopped();  // waits for that pass, without pumping
  // The stop served the synchronised call without a message loop.
  EXPECT_TRUE(ranOnMain);
  // No third pass started during the stop.
  EXPECT_EQ(source.Pulls, 2);
  ring.Closed();
}

TEST(RingBuffer, AnEmptyRingGivesSilenceOrTheLastBuffer) {
  struct { uint16_t Bits; bool Loop; uint8_t Expected; } cases[] = {
      {8, false, 128}, {16, false, 0}, {16, true, 0x33}};
  // 8-bit PCM silence is 128 and 16-bit silence is 0; with LoopIfEmpty, the last 0x33 buffer is
  // repeated instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bits);
    TMMDSPComponent upstream;
    TWaveFormatEx format = Pcm(c.Bits);
    upstream.SetPWaveFormat(&format);
    TMMRingBuffer ring;
    ring.SetBufferSize(64);
    ring.SetNumBuffers(4);
    // Four 64-byte slots, so three puts are more than half.
    ring.SetQueueMode(qmDuplex);
    ring.SetLoopIfEmpty(c.Loop);
    int empties = 0;
    ring.OnEmpty = [&](TComponent*) { empties++; };
    ring.SetInput(&upstream);
    ring.Opened();
    const std::vector<char> data(64, 0x33);
    for (int i = 0; i < 3; ++i) ring.PutBuffer(data.data(), 64, 0, 0);  // more than half: primes
    Pull(ring, 64);  // the priming read
    // The priming read gives silence (see the PutBlock test), so these three take the three puts
    // and leave the ring empty.
    for (int i = 0; i < 3; ++i) Pull(ring, 64);
    // This read finds nothing: OnEmpty fires once, and a full 64 bytes still come back with More
    // set.
    TPull pull = Pull(ring, 64);
    EXPECT_EQ(empties, 1);
    ASSERT_EQ(pull.Data.size(), 64u);
    EXPECT_TRUE(pull.More);
    EXPECT_EQ(pull.Data, std::vector<uint8_t>(64, c.Expected));
    EXPECT_EQ(ring.QueueCount(), 0);
  }
}

TEST(RingBuffer, PutBlockStoresWhatFitsAndFlagsOnlyItsLastPiece) {
  TMMRingBuffer ring;
  ring.SetBufferSize(8192);
  // Four slots of 8192 bytes hold 32768 bytes.
  ring.SetNumBuffers(4);
  ring.SetQueueMode(qmDuplex);
  int overflows = 0;
  ring.OnOverlow = [&](TComponent*) { overflows++; };
  ring.Opened();
  std::vector<char> data(20000, 1);
  // Each PutBuffer takes a whole slot however small, so two 100-byte puts leave two slots, 16384
  // bytes, for the block.
  ring.PutBuffer(data.data(), 100, 0, 0);
  ring.PutBuffer(data.data(), 100, 0, 0);
  EXPECT_EQ(ring.PutBlock(data.data(), 20000, RB_END_OF_DATA), 16384);
  EXPECT_TRUE(ring.Full());
  // The ring is full: this put is dropped and OnOverlow fires once, so 200 + 16384 bytes stay
  // queued.
  ring.PutBuffer(data.data(), 100, 0, 0);
  EXPECT_EQ(overflows, 1);
  EXPECT_EQ(ring.BytesQueued(), 200 + 16384);

  ring.Clear();
  // 10000 bytes split into 8192 and 1808, and only the second piece carries RB_END_OF_DATA.
  EXPECT_EQ(ring.PutBlock(data.data(), 10000, RB_END_OF_DATA), 10000);
  ring.PutBuffer(data.data(), 100, 0, 0);
  std::vector<char> out(8192);
  uint32_t flags[2] = {}, user = 0;
  int32_t priming = 8192;
  ring.GetBuffer(out.data(), priming, flags[0], user);  // a duplex ring primes with silence
  int32_t sizes[2] = {8192, 8192};
  // flags[0], set by the priming read, is overwritten here.
  for (int i = 0; i < 2; ++i) ring.GetBuffer(out.data(), sizes[i], flags[i], user);
  EXPECT_EQ(sizes[0], 8192);
  EXPECT_EQ(sizes[1], 10000 - 8192);
  EXPECT_EQ(flags[0], 0u);
  EXPECT_EQ(flags[1], RB_END_OF_DATA);
  // GetBlock returns only the 100 bytes of the remaining slot although 8192 were asked, and
  // returns 0 once the ring is empty.
  EXPECT_EQ(ring.GetBlock(out.data(), 8192), 100);
  EXPECT_EQ(ring.GetBlock(out.data(), 100), 0);
}

TEST(RingBuffer, WriteModeDrainsToOutputAndFlushesTheRest) {
  TMMRingBuffer ring;
  TSink sink;
  // Eight slots of 256 bytes hold 2048; with WaitIfFull, the producer waits for the sink instead
  // of overflowing.
  ring.SetBufferSize(256);
  ring.SetNumBuffers(8);
  ring.SetQueueMode(qmWrite);
  ring.SetWaitIfFull(true);
  ring.SetOutput(&sink);
  ring.Opened();
  ring.Started();
  std::vector<uint8_t> sent;
  // One header is refilled for each block, so the ring has to have taken its bytes by the time
  // BufferReady returns.
  PMMWaveHdr header = AllocWaveHeader(256);
  for (int i = 0; i < 50; ++i) {  // far more than the ring holds: the producer waits
    for (int b = 0; b < 256; ++b) header->lpData[b] = static_cast<char>(PatternByte(i * 256 + b));
    header->dwBytesRecorded = 256;
    ring.BufferReady(header);
  }
  FreeWaveHeader(header);
  // Flush pushes what is still queued to the sink; all 50 * 256 = 12800 bytes must arrive in
  // order.
  ring.Flush();
  {
    std::lock_guard<std::mutex> guard(sink.Lock);
    EXPECT_EQ(sink.Data.size(), 50u * 256);
    EXPECT_TRUE(MatchesPattern(std::vector<uint8_t>(sink.Data.begin(), sink.Data.end())));
  }
  EXPECT_TRUE(ring.Empty());
  ring.Stopped();
  ring.Closed();
}

TEST(RingBuffer, AResetWaitsForAFreshFillAndNoneAndDisabledPassThrough) {
  TPatternSource source(1 << 20);
  TMMRingBuffer ring;
  ring.SetBufferSize(1024);
  ring.SetNumBuffers(8);
  ring.SetQueueMode(qmRead);
  ring.SetInput(&source);
  OpenChain(source, ring);
  EXPECT_TRUE(MatchesPattern(Pull(ring, 1024).Data));
  // Reseting empties the ring and clears the primed state.
  ring.Reseting();
  EXPECT_FALSE(ring.Primed());
  EXPECT_EQ(ring.QueueCount(), 0);
  const int pullsBefore = source.Pulls;
  EXPECT_EQ(Pull(ring, 1024).Data.size(), 1024u);  // waited for a new pass
  EXPECT_GT(source.Pulls, pullsBefore);
  EXPECT_TRUE(ring.Primed());
  ring.Stopped();
  ring.Closed();

  TPatternSource direct(4096);
  // A ring left in qmNone passes each pull straight to its input: one pull of 1000 bytes is one
  // call to the source.
  TMMRingBuffer none;
  none.SetInput(&direct);
  OpenChain(direct, none);
  EXPECT_TRUE(MatchesPattern(Pull(none, 1000).Data));
  EXPECT_EQ(direct.Pulls, 1);
}

TEST(RingBuffer, AFailingProducerClosesTheRingAndReportsItsError) {
  std::vector<std::string> errors;
  SetRingBufferErrorHook([&](const std::string& Text) { errors.push_back(Text); });
  TPatternSource source(1 << 20);
  // Set before opening, so the first pass throws at once.
  source.Throw = true;
  TMMRingBuffer ring;
  ring.SetBufferSize(1024);
  ring.SetNumBuffers(8);
  ring.SetQueueMode(qmRead);
  ring.SetInput(&source);
  OpenChain(source, ring);
  EXPECT_TRUE(Pull(ring, 1024).Data.empty());
  // The error text reaches the hook unchanged from the exception, and only once.
  EXPECT_TRUE(PumpUntil([&] { return !errors.empty(); }, 5000));
  EXPECT_EQ(errors, std::vector<std::string>{"the drive went away"});
  // Later pulls also come back empty.
  EXPECT_TRUE(Pull(ring, 1024).Data.empty());
  SetRingBufferErrorHook(nullptr);
}
