/*
 * Runs each timer on a std::thread of its own, which sleeps on a condition variable until the next
 * steady-clock deadline and calls the callback with the timer's lock released. A global map from
 * id to a shared TTimer lets timeKillEvent find the timer, remove it, set Killed under the timer's
 * lock and wake the thread, then join it. The shared_ptr captured by the thread keeps the TTimer
 * alive until Run returns. The period calls only keep a counter.
 */
#include "platform/mmtimer/MMTimer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr uint32_t kPeriodMin = 1;
constexpr uint32_t kPeriodMax = 1000000;

struct TTimer {
  uint32_t Id = 0;
  std::chrono::microseconds Interval{0};
  TTimeCallback Callback = nullptr;
  uintptr_t User = 0;
  bool Periodic = false;
  std::mutex Lock;
  std::condition_variable Changed;
  bool Killed = false;
  std::thread Thread;

  void Run() {
    using TClock = std::chrono::steady_clock;
    auto next = TClock::now() + Interval;
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
      // With the predicate, wait_until returns true only when Killed is set, before or during the
      // wait; a timeout returns false and falls through to the call.
      if (Changed.wait_until(guard, next, [this] { return Killed; })) return;
      // The lock is released for the call so that timeKillEvent on another thread can set Killed
      // meanwhile; Killed is checked again after relocking.
      guard.unlock();
      Callback(Id, 0, User, 0, 0);
      guard.lock();
      if (!Periodic || Killed) return;
      // Keep the period on the clock's grid; after a stall, go on from now rather than catch up.
      next += Interval;
      const auto now = TClock::now();
      // Example: with a 10 ms interval and a callback that ran 25 ms, next (start + 20) lies
      // behind now (start + 25), so it becomes now, and the next call follows at once instead of
      // two calls in a row.
      if (next < now) next = now;
    }
  }
};

std::mutex gLock;
std::map<uint32_t, std::shared_ptr<TTimer>> gTimers;
uint32_t gLastId = 0;
std::atomic<int> gPeriods{0};

}  // namespace

uint32_t timeGetDevCaps(TTimeCaps* Caps, uint32_t Size) {
  if (Caps == nullptr || Size < sizeof(TTimeCaps)) return TIMERR_NOCANDO;
  *Caps = TTimeCaps{kPeriodMin, kPeriodMax};
  return TIMERR_NOERROR;
}

uint32_t timeBeginPeriod(uint32_t Period) {
  if (Period < kPeriodMin || Period > kPeriodMax) return TIMERR_NOCANDO;
  ++gPeriods;
  return TIMERR_NOERROR;
}

uint32_t timeEndPeriod(uint32_t Period) {
  if (Period < kPeriodMin || Period > kPeriodMax) return TIMERR_NOCANDO;
  --gPeriods;
  return TIMERR_NOERROR;
}

int timeActivePeriods() { return gPeriods; }

uint32_t timeSetEvent(uint32_t Delay, uint32_t, TTimeCallback Callback, uintptr_t User, uint32_t Flags) {
  if (Callback == nullptr || Delay < kPeriodMin || Delay > kPeriodMax) return 0;
  auto timer = std::make_shared<TTimer>();
  timer->Interval = std::chrono::milliseconds(Delay);
  timer->Callback = Callback;
  timer->User = User;
  timer->Periodic = (Flags & TIME_PERIODIC) != 0;
  {
    std::lock_guard<std::mutex> guard(gLock);
    do timer->Id = ++gLastId; while (timer->Id == 0 || gTimers.count(timer->Id) != 0);
    gTimers[timer->Id] = timer;
  }
  // Run takes this lock first, so it cannot start until Thread has been assigned; a callback that
  // kills its own timer therefore finds the right thread id for the comparison in timeKillEvent.
  std::lock_guard<std::mutex> guard(timer->Lock);  // the thread waits until the id is known
  timer->Thread = std::thread([timer] { timer->Run(); });
  return timer->Id;
}

uint32_t timeKillEvent(uint32_t TimerID) {
  std::shared_ptr<TTimer> timer;
  {
    std::lock_guard<std::mutex> guard(gLock);
    const auto it = gTimers.find(TimerID);
    if (it == gTimers.end()) return TIMERR_NOCANDO;
    timer = it->second;
    gTimers.erase(it);
  }
  {
    std::lock_guard<std::mutex> guard(timer->Lock);
    timer->Killed = true;
    timer->Changed.notify_all();
  }
  // A thread cannot join itself: when killed from inside its own callback, the thread is detached,
  // and Run returns after the callback because Killed is set.
  if (timer->Thread.get_id() == std::this_thread::get_id()) timer->Thread.detach();
  else if (timer->Thread.joinable()) timer->Thread.join();
  return TIMERR_NOERROR;
}
