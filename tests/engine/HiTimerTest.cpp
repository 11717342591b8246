// TMMHiTimer in window and thread mode.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/HiTimer.h"
#include "platform/mmtimer/MMTimer.h"
#include "platform/msgloop/AppHooks.h"
#include "platform/msgloop/MessageBox.h"
#include "platform/msgloop/MessageQueue.h"
#include "platform/sync/Sync.h"

namespace {

// Pumps messages for Ms milliseconds; the stop condition is never true.
void PumpFor(int Ms) { PumpUntil([] { return false; }, Ms); }

class HiTimerTest : public ::testing::Test {
 protected:
  // The timer is destroyed and leftover queued ticks are pumped before checking that no multimedia
  // timer period is still active.
  void TearDown() override {
    Timer.reset();
    PumpMessages();
    EXPECT_EQ(timeActivePeriods(), 0);
  }
  std::unique_ptr<TMMHiTimer> Timer = std::make_unique<TMMHiTimer>();
  std::atomic<int> Calls{0};
};

// Setting the interval to 0 releases both the timer and its window, and setting 50 again brings
// them back.
TEST_F(HiTimerTest, IntervalZeroStopsAndFiftyRestarts) {
  Timer->SetInterval(50);
  Timer->SetOnTimer([this](TComponent*) { ++Calls; });
  PumpFor(300);
  EXPECT_GE(Calls, 3);
  EXPECT_NE(Timer->WindowHandle(), 0u);

  Timer->SetInterval(0);
  EXPECT_EQ(Timer->TimerID(), 0u);
  EXPECT_EQ(Timer->WindowHandle(), 0u);
  const int stopped = Calls;
  PumpFor(200);
  EXPECT_EQ(Calls, stopped);

  Timer->SetInterval(50);
  PumpFor(300);
  EXPECT_GE(Calls, stopped + 3);
}

// Settings made while loading take effect at Loaded. Because Enabled is false then, no timer,
// thread or timer period exists until Enabled is set to true.
TEST_F(HiTimerTest, NothingExistsWhileDisabledAtLoadTime) {
  Timer->BeginLoading();
  Timer->SetCallBackMode(cmThread);
  Timer->SetInterval(50);
  Timer->SetOnTimer([this](TComponent*) { ++Calls; });
  Timer->SetEnabled(false);
  Timer->Loaded();
  EXPECT_EQ(Timer->TimerID(), 0u);
  EXPECT_FALSE(Timer->ThreadActive());
  EXPECT_EQ(timeActivePeriods(), 0);
  PumpFor(150);
  EXPECT_EQ(Calls, 0);

  Timer->SetEnabled(true);
  EXPECT_NE(Timer->TimerID(), 0u);
  EXPECT_TRUE(Timer->ThreadActive());
  PumpFor(300);
  EXPECT_GE(Calls, 3);
}

TEST_F(HiTimerTest, BusyMainThreadGetsAtMostTenQueuedTicks) {
  Timer->SetInterval(50);
  Timer->SetOnTimer([this](TComponent*) { ++Calls; });
  SleepMs(1000);  // about twenty ticks while nothing is pumped
  PumpMessages();
  // Ticks that pile up while nothing is pumped are capped at kMaxPendingTimerMessages queued
  // messages, so one pump delivers exactly that many.
  EXPECT_EQ(Calls, kMaxPendingTimerMessages);
  PumpFor(200);
  // Once pumping resumes, the pending count drains below the cap.
  EXPECT_LT(Timer->PendingMessages(), kMaxPendingTimerMessages);
}

// In thread mode with Synchronize at its default, each tick is handed to the main thread while
// messages are pumped. With Synchronize off, the worker thread calls OnTimer directly.
TEST_F(HiTimerTest, ThreadModeDeliversOnTheMainThreadWhenSynchronized) {
  std::atomic<int> onMain{0}, offMain{0};
  Timer->SetCallBackMode(cmThread);
  Timer->SetInterval(30);
  Timer->SetOnTimer([&](TComponent*) { ++(IsMainThread() ? onMain : offMain); });
  PumpFor(300);
  EXPECT_GE(onMain, 3);
  EXPECT_EQ(offMain, 0);

  Timer->SetSynchronize(false);
  const int before = onMain;
  SleepMs(300);  // nothing pumped: the calls come on the worker thread
  EXPECT_GE(offMain, 3);
  EXPECT_EQ(onMain, before);
}

class HiTimerModes : public HiTimerTest, public ::testing::WithParamInterface<TMMCBMode> {};

// Disabling the timer from inside its own tick, with WaitForTerminate on, must stop it in both
// delivery modes without a third call.
TEST_P(HiTimerModes, SwitchingOffFromInsideItsOwnTickOnTheMainThread) {
  Timer->SetCallBackMode(GetParam());
  Timer->SetWaitForTerminate(true);
  Timer->SetInterval(20);
  Timer->SetOnTimer([this](TComponent* Sender) {
    if (++Calls == 2) static_cast<TMMHiTimer*>(Sender)->SetEnabled(false);
  });
  ASSERT_TRUE(PumpUntil([this] { return Calls >= 2; }, 2000));
  EXPECT_FALSE(Timer->ThreadActive());
  EXPECT_EQ(Timer->TimerID(), 0u);
  PumpFor(150);
  EXPECT_EQ(Calls, 2);
}

INSTANTIATE_TEST_SUITE_P(Delivery, HiTimerModes, ::testing::Values(cmThread, cmWindow));

// An exception from OnTimer is passed to the error display hook as its what() text, and ticks
// continue. The hook is removed before asserting, so later failures do not reach it.
TEST_F(HiTimerTest, ErrorsInOnTimerGoToTheErrorDisplayAndTheTimerKeepsRunning) {
  std::vector<std::string> shown;
  SetErrorDisplayHook([&](const std::string& Text) { shown.push_back(Text); });
  Timer->SetInterval(30);
  Timer->SetOnTimer([this](TComponent*) {
    ++Calls;
    throw std::runtime_error("tick failed");
  });
  PumpFor(250);
  SetErrorDisplayHook(nullptr);
  EXPECT_GE(Calls, 3);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "tick failed");
}

// Choosing cmCallback shows a message box captioned TMMHiTimer and leaves the mode at cmWindow.
// The previous handler is restored right after.
TEST_F(HiTimerTest, CallbackModeIsRefusedWithItsMessage) {
  std::string caption, text;
  const TMessageBoxHandler previous =
      SetMessageBoxHandler([&](const std::string& t, const std::string& c, uint32_t) { caption = c, text = t; });
  Timer->SetCallBackMode(cmCallback);
  SetMessageBoxHandler(previous);
  EXPECT_EQ(caption, "TMMHiTimer");
  EXPECT_EQ(text, "\"CallBacks\" are called at interrupt time !\n\rThis is currently only supported under Windows 95");
  EXPECT_EQ(Timer->CallBackMode(), cmWindow);
}

}  // namespace
