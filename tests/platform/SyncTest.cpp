/*
 * Tests the synchronisation wrappers: TEvent in auto-reset and manual-reset modes with zero, short
 * and long waits, the reentrant TCriticalSection, and TThread, which starts suspended and runs
 * Execute once Resume is called. CountingThread counts how often Execute runs and loops until
 * Terminated. A test can end it with Terminate and then WaitFor, or let it free itself and report
 * through the Destroyed flag.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sync/Sync.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point Start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count();
}

TEST(Event, AutoResetLetsOneWaiterThrough) {
  // The arguments are manual reset and initial state, as both Event tests use them: auto-reset,
  // created signalled.
  TEvent event(false, true);
  EXPECT_EQ(event.WaitFor(0), wrSignaled);
  EXPECT_EQ(event.WaitFor(0), wrTimeout);  // reset by the first wait
  const auto start = Clock::now();
  EXPECT_EQ(event.WaitFor(50), wrTimeout);
  // Allows 5 ms of timer slack below the 50 ms wait.
  EXPECT_GE(MsSince(start), 45);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.SetEvent();
  });
  EXPECT_EQ(event.WaitFor(5000), wrSignaled);
  setter.join();
}

TEST(Event, ManualResetStaysSignalled) {
  TEvent event(true, false);
  EXPECT_EQ(event.WaitFor(0), wrTimeout);
  event.SetEvent();
  EXPECT_EQ(event.WaitFor(0), wrSignaled);
  EXPECT_EQ(event.WaitFor(0), wrSignaled);
  event.ResetEvent();
  EXPECT_EQ(event.WaitFor(10), wrTimeout);
}

TEST(CriticalSection, IsReentrantOnItsThreadAndExclusiveAcrossThreads) {
  TCriticalSection section;
  section.Enter();
  section.Enter();
  std::atomic<bool> other{true};
  // TryEnter from another thread fails while this thread holds the section, even though it entered
  // twice.
  std::thread t([&] { other = section.TryEnter(); });
  t.join();
  EXPECT_FALSE(other);
  // Two Leave calls match the two Enter calls; only then can another thread enter.
  section.Leave();
  section.Leave();
  std::thread u([&] {
    other = section.TryEnter();
    if (other) section.Leave();
  });
  u.join();
  EXPECT_TRUE(other);
}

class CountingThread : public TThread {
 public:
  explicit CountingThread(std::atomic<int>* Runs, std::atomic<bool>* Destroyed = nullptr)
      : FRuns(Runs), FDestroyed(Destroyed) {}
  ~CountingThread() override {
    if (FDestroyed) *FDestroyed = true;
  }

 protected:
  // Counts one run, then polls Terminated every millisecond, so Terminate ends it.
  void Execute() override {
    ++*FRuns;
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  std::atomic<int>* FRuns;
  std::atomic<bool>* FDestroyed;
};

TEST(Thread, CreatedSuspendedRunsOnResumeAndEndsOnTerminate) {
  std::atomic<int> runs{0};
  CountingThread thread(&runs);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(runs, 0);
  thread.Resume();
  thread.Resume();  // a second resume changes nothing
  while (runs == 0) std::this_thread::yield();
  thread.Terminate();
  thread.WaitFor();
  EXPECT_EQ(runs, 1);
}

TEST(Thread, FreesItselfWhenItEnds) {
  std::atomic<int> runs{0};
  std::atomic<bool> destroyed{false};
  auto* thread = new CountingThread(&runs, &destroyed);
  thread->SetFreeOnTerminate(true);
  // Terminated before it runs, so Execute counts one run and returns at once; the thread then
  // deletes itself, and its destructor sets destroyed.
  thread->Terminate();  // Execute returns at once
  thread->Resume();
  const auto start = Clock::now();
  while (!destroyed && MsSince(start) < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(runs, 1);
}

TEST(Thread, PriorityChangesNeverFail) {
  std::atomic<int> runs{0};
  CountingThread thread(&runs);
  thread.SetPriority(tpTimeCritical);  // before start: applied when it runs
  thread.Resume();
  while (runs == 0) std::this_thread::yield();
  thread.SetPriority(tpHighest);  // needs privileges: tried, may have no effect
  thread.SetPriority(tpIdle);
  // The test expects Priority to report the last value set, whether or not the system applied it.
  EXPECT_EQ(thread.Priority(), tpIdle);
  thread.Terminate();
  thread.WaitFor();
}

}  // namespace
