// Multimedia timers on the steady clock.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/mmtimer/MMTimer.h"
#include "platform/sync/Sync.h"

namespace {

struct TCounter {
  std::atomic<int> Calls{0};
  std::atomic<uint32_t> KillInside{0};
  static void Callback(uint32_t Id, uint32_t, uintptr_t User, uintptr_t, uintptr_t) {
    auto* self = reinterpret_cast<TCounter*>(User);
    ++self->Calls;
    if (self->KillInside == Id) timeKillEvent(Id);
  }
};

TEST(MMTimer, PeriodicUntilKilledThenSilent) {
  TCounter counter;
  const uint32_t id = timeSetEvent(20, 0, &TCounter::Callback, reinterpret_cast<uintptr_t>(&counter), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  SleepMs(210);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  const int calls = counter.Calls;
  EXPECT_GE(calls, 6);
  EXPECT_LE(calls, 11);
  SleepMs(60);
  EXPECT_EQ(counter.Calls, calls);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO);
}

TEST(MMTimer, KilledFromItsOwnCallback) {
  TCounter counter;
  const uint32_t id = timeSetEvent(10, 0, &TCounter::Callback, reinterpret_cast<uintptr_t>(&counter), TIME_PERIODIC);
  counter.KillInside = id;
  SleepMs(100);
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
