// The shared 25 ms tick and its software timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "engine/MMTimeEvents.h"
#include "platform/mmtimer/MMTimer.h"
#include "platform/sync/Sync.h"

namespace {

using TClock = std::chrono::steady_clock;

struct TCallLog {
  std::mutex Lock;
  std::vector<TClock::time_point> Times;

  static void Callback(TMMTimeEvent*, void* User) {
    auto* log = static_cast<TCallLog*>(User);
    std::lock_guard<std::mutex> guard(log->Lock);
    log->Times.push_back(TClock::now());
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(Lock);
    return Times.size();
  }
  // Median spacing of the calls in ms (a single stall of a busy machine does not move it).
  double MedianPeriod() {
    std::lock_guard<std::mutex> guard(Lock);
    std::vector<double> gaps;
    for (size_t i = 1; i < Times.size(); ++i)
      gaps.push_back(std::chrono::duration<double, std::milli>(Times[i] - Times[i - 1]).count());
    if (gaps.empty()) return 0;
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2];
  }
};

TEST(MMTimeEvents, IntervalsRoundUpToWholeTicks) {
  struct TCase {
    int32_t Asked;
    int32_t Stored;
    double Period;
  } cases[] = {{10, 25, 25}, {60, 60, 75}};
  for (const TCase& c : cases) {
    TCallLog log;
    TMMTimeEvent* record = MMTimeSetEvent(c.Asked, false, &TCallLog::Callback, &log);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Interval, c.Stored);
    SleepMs(static_cast<uint32_t>(c.Period * 12));
    MMTimeKillEvent(record);
    EXPECT_GE(log.Count(), 8u) << c.Asked;
    EXPECT_NEAR(log.MedianPeriod(), c.Period, 6) << c.Asked;
  }
  EXPECT_EQ(MMTimeEventCount(), 0);
  EXPECT_EQ(timeActivePeriods(), 0);
}

TEST(MMTimeEvents, SuspensionsNest) {
  TCallLog log;
  TMMTimeEvent* record = MMTimeSetEvent(25, true, &TCallLog::Callback, &log);
  SleepMs(100);
  EXPECT_EQ(log.Count(), 0u);  // created suspended
  MMTimeResumeEvent(record);
  SleepMs(100);
  EXPECT_GT(log.Count(), 0u);

  MMTimeSuspendEvent(record);
  MMTimeSuspendEvent(record);
  MMTimeResumeEvent(record);
  const size_t held = log.Count();
  SleepMs(150);
  EXPECT_EQ(log.Count(), held);
  MMTimeResumeEvent(record);
  SleepMs(150);
  EXPECT_GT(log.Count(), held);
  MMTimeKillEvent(record);
}

TEST(MMTimeEvents, TickLivesExactlyWhileRecordsExist) {
  TCallLog a, b;
  TMMTimeEvent* first = MMTimeSetEvent(25, false, &TCallLog::Callback, &a);
  TMMTimeEvent* second = MMTimeSetEvent(50, false, &TCallLog::Callback, &b);
  EXPECT_EQ(MMTimeEventCount(), 2);
  EXPECT_EQ(timeActivePeriods(), 1);

  TMMTimeEvent stranger{25, nullptr, &TCallLog::Callback, 0, 0, nullptr};
  MMTimeKillEvent(&stranger);  // not in the list: nothing happens
  MMTimeKillEvent(nullptr);
  EXPECT_EQ(MMTimeEventCount(), 2);

  MMTimeKillEvent(first);
  // The second record still ticks (waited for, as a loaded machine may run the tick late).
  for (int waited = 0; waited < 2000 && b.Count() == 0; waited += 10) SleepMs(10);
  EXPECT_GT(b.Count(), 0u);
  MMTimeKillEvent(second);
  EXPECT_EQ(MMTimeEventCount(), 0);
  EXPECT_EQ(timeActivePeriods(), 0);
  const size_t after = b.Count();
  SleepMs(80);
  EXPECT_EQ(b.Count(), after);
  MMTimeSuspendEvent(second);  // gone: ignored
}

TEST(MMTimeEvents, SetIntervalRestartsTheCount) {
  TCallLog log;
  TMMTimeEvent* record = MMTimeSetEvent(1000, false, &TCallLog::Callback, &log);
  MMTimeSetInterval(record, 5);
  EXPECT_EQ(record->Interval, 25);
  SleepMs(200);
  EXPECT_GE(log.Count(), 4u);
  MMTimeKillEvent(record);
}

// The multimedia timer under the tick stops while every record is suspended, also when the
// last one suspends itself from its own callback, and starts again with a resume.
TEST(MMTimeEvents, TimerRunsOnlyWhileARecordIsActive) {
  struct TSelfSuspending {
    std::atomic<int> Calls{0};
    static void Callback(TMMTimeEvent* Record, void* User) {
      ++static_cast<TSelfSuspending*>(User)->Calls;
      MMTimeSuspendEvent(Record);
    }
  } self;
  TCallLog log;
  TMMTimeEvent* held = MMTimeSetEvent(25, true, &TCallLog::Callback, &log);
  EXPECT_FALSE(MMTimeTickRunning());
  TMMTimeEvent* parking = MMTimeSetEvent(25, false, &TSelfSuspending::Callback, &self);
  EXPECT_TRUE(MMTimeTickRunning());
  for (int waited = 0; waited < 5000 && MMTimeTickRunning(); waited += 10) SleepMs(10);
  EXPECT_FALSE(MMTimeTickRunning());
  SleepMs(100);
  EXPECT_EQ(self.Calls, 1);  // no tick after the suspension

  MMTimeResumeEvent(held);
  EXPECT_TRUE(MMTimeTickRunning());
  for (int waited = 0; waited < 5000 && log.Count() == 0; waited += 10) SleepMs(10);
  EXPECT_GT(log.Count(), 0u);
  MMTimeKillEvent(held);  // the other record is suspended: nothing is left to tick for
  EXPECT_FALSE(MMTimeTickRunning());
  MMTimeResumeEvent(parking);
  EXPECT_TRUE(MMTimeTickRunning());
  MMTimeKillEvent(parking);
  EXPECT_FALSE(MMTimeTickRunning());
  EXPECT_EQ(timeActivePeriods(), 0);
}

}  // namespace
