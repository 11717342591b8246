// Multimedia timers on the steady clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

#include "platform/mmtimer/MMTimer.h"
#include "platform/sync/Sync.h"

namespace {

struct TCounter {
  std::atomic<int> Calls{0};
  std::atomic<bool> KillOnFirstCall{false};  // set before the timer exists, so no call comes first
  static void Callback(uint32_t Id, uint32_t, uintptr_t User, uintptr_t, uintptr_t) {
    auto* self = reinterpret_cast<TCounter*>(User);
    ++self->Calls;
    if (self->KillOnFirstCall) timeKillEvent(Id);
  }
};

// A loaded machine runs the timer thread late, never early: tests wait for the calls they need
// instead of counting what came within a fixed time.
bool WaitUntil(const std::function<bool()>& Done) {
  for (int waited = 0; waited < 10000; waited += 2) {
    if (Done()) return true;
    SleepMs(2);
  }
  return Done();
}

double MsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

TEST(MMTimer, PeriodicUntilKilledThenSilent) {
  TCounter counter;
  const auto start = std::chrono::steady_clock::now();
  const uint32_t id = timeSetEvent(20, 0, &TCounter::Callback, reinterpret_cast<uintptr_t>(&counter), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntil([&] { return counter.Calls >= 6; }));
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  const int calls = counter.Calls;
  // Never more calls than whole periods since it was set: a late thread catches up, no faster.
  EXPECT_LE(calls, MsSince(start) / 20);
  SleepMs(60);
  EXPECT_EQ(counter.Calls, calls);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO);
}

TEST(MMTimer, KilledFromItsOwnCallback) {
  TCounter counter;
  counter.KillOnFirstCall = true;
  ASSERT_NE(timeSetEvent(10, 0, &TCounter::Callback, reinterpret_cast<uintptr_t>(&counter), TIME_PERIODIC), 0u);
  ASSERT_TRUE(WaitUntil([&] { return counter.Calls >= 1; }));
  SleepMs(50);
  EXPECT_EQ(counter.Calls, 1);
}

TEST(MMTimer, RefusesWhatItCannotDo) {
  TTimeCaps caps{};
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof(caps)), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_EQ(timeSetEvent(0, 0, &TCounter::Callback, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
}

}  // namespace
