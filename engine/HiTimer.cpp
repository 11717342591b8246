/*
 * Runs a periodic multimedia timer and delivers each tick to OnTimer in one of two ways. In window
 * mode a tick posts a message to a hidden window, and the main thread runs OnTimer from its
 * message loop. In thread mode a tick wakes a worker thread, which runs OnTimer itself or hands it
 * to the main thread through Synchronize. Every setter funnels into UpdateTimer, which tears down
 * the timer, window and worker and then rebuilds them from the current settings. A stopped worker
 * is detached and put on a retirement list, where it is deleted once it has finished.
 */
#include "engine/HiTimer.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

#include "engine/Errors.h"
#include "engine/LibraryTexts.h"
#include "platform/mmtimer/MMTimer.h"
#include "platform/msgloop/AppHooks.h"
#include "platform/msgloop/MessageBox.h"

namespace {

// How long, in milliseconds, starting, stopping and program exit wait for a worker.
constexpr int kThreadTimeoutMs = 5000;
const char* const kCallbackRefused =
    "\"CallBacks\" are called at interrupt time !\n\rThis is currently only supported under Windows 95";

// Threads detached from their timer end by themselves; they are deleted once they have, at the
// latest when the program ends (a thread left unjoined then is a leak).
struct TRetiredThreads {
  std::mutex Lock;
  std::vector<TMMTimerThread*> Threads;

  // At exit each unfinished thread gets up to 5000 ms; one still running after that is not
  // deleted.
  ~TRetiredThreads() {
    for (TMMTimerThread* t : Threads) {
      const uint32_t until = GetTickCount() + kThreadTimeoutMs;
      while (!t->Finished() && static_cast<int32_t>(until - GetTickCount()) > 0) SleepMs(1);
      if (t->Finished()) delete t;
    }
  }
};
TRetiredThreads gRetired;

// Adds Thread, when given, then deletes every finished thread outside the lock; the stable
// partition keeps running threads in order at the front. Called with nullptr it only sweeps.
void Retire(TMMTimerThread* Thread) {
  std::vector<TMMTimerThread*> finished;
  {
    std::lock_guard<std::mutex> guard(gRetired.Lock);
    std::vector<TMMTimerThread*>& threads = gRetired.Threads;
    if (Thread != nullptr) threads.push_back(Thread);
    const auto done =
        std::stable_partition(threads.begin(), threads.end(), [](TMMTimerThread* t) { return !t->Finished(); });
    finished.assign(done, threads.end());
    threads.erase(done, threads.end());
  }
  for (TMMTimerThread* t : finished) delete t;
}

// Must be called inside a catch block: it rethrows the exception being handled in order to show
// its text.
void ShowCurrentError() {
  try {
    throw;
  } catch (const std::exception& e) {
    ShowApplicationError(e.what());
  } catch (...) {
    ShowApplicationError(LoadResStr(txtUnknown));
  }
}

}  // namespace

// ---- the worker thread ----

TMMTimerThread::TMMTimerThread(TMMHiTimer* Timer, std::shared_ptr<TEvent> TimerEvent, std::shared_ptr<TEvent> ReadyEvent)
    : FTimer(Timer), FTimerEvent(std::move(TimerEvent)), FReadyEvent(std::move(ReadyEvent)) {}

void TMMTimerThread::Detach() {
  // The delivery lock makes detaching wait for an OnTimer call running on this worker, so the
  // timer is not touched after Detach returns.
  TCriticalSectionGuard guard(FDelivering);
  FTimer = nullptr;
}

void TMMTimerThread::Execute() {
  try {
    {
      TCriticalSectionGuard guard(FDelivering);
      if (TMMHiTimer* timer = FTimer) SetPriority(timer->Priority());
    }
    // Signalled after the priority is applied, which ends the wait in StartThread.
    FReadyEvent->SetEvent();
    while (!Terminated() && !Stopped && Attached()) {
      // Woken by TimerCallback for each tick and by StopThread at shutdown, so the exit conditions
      // are checked again after waking.
      FTimerEvent->WaitFor(INFINITE);
      if (Terminated() || Stopped || !Attached()) break;
      bool synchronized = false;
      {
        TCriticalSectionGuard guard(FDelivering);
        TMMHiTimer* timer = FTimer;
        if (timer == nullptr) break;
        synchronized = timer->FSynchronize;
        // While this flag is set, StopThread skips its wait: otherwise the main thread would wait
        // for a worker that is itself waiting for the main thread.
        if (synchronized) timer->FInSynchronize = true;
        else timer->Timer();
      }
      if (!synchronized) continue;
      // Only the main thread detaches, so the timer is looked up again there.
      TThread::Synchronize([this] {
        if (TMMHiTimer* timer = FTimer) timer->Timer();
      });
      TCriticalSectionGuard guard(FDelivering);
      if (TMMHiTimer* timer = FTimer) timer->FInSynchronize = false;
    }
    // Tells a StopThread waiting with WaitForTerminate that the loop has ended; a detached thread
    // has nobody waiting for it.
    if (Attached()) FReadyEvent->SetEvent();
  } catch (...) {
    ShowCurrentError();
  }
}

// ---- the component ----

TMMHiTimer::TMMHiTimer(TComponent* AOwner) : TComponent(AOwner) {}

TMMHiTimer::~TMMHiTimer() {
  Destroying();
  // The worker is let go of first: until it is detached it may be reading the event.
  FEnabled = false;
  // With Enabled off, UpdateTimer kills the timer and stops the worker; the sweep then deletes any
  // retired worker that has already finished.
  UpdateTimer();
  FOnTimer = nullptr;
  Retire(nullptr);
}

void TMMHiTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

void TMMHiTimer::SetCallBackMode(TMMCBMode Value) {
  if (Value == FCallBackMode) return;
  // Delivery at interrupt time does not exist here.
  if (Value == cmCallback) return ShowMessageBox(kCallbackRefused, "TMMHiTimer", MB_OK);
  FCallBackMode = Value;
  UpdateTimer();
}

void TMMHiTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TMMHiTimer::SetInterval(int32_t Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TMMHiTimer::SetOnTimer(TNotifyEvent Value) {
  if (FThread != nullptr) {
    // Unsynchronised calls run on the worker thread: the event is not swapped under one.
    TCriticalSectionGuard guard(FThread->DeliveryLock());
    FOnTimer = std::move(Value);
  } else {
    FOnTimer = std::move(Value);
  }
  // An empty OnTimer turns the timer off and an assigned one can turn it on, so the timer is
  // rebuilt.
  UpdateTimer();
}

void TMMHiTimer::SetPriority(TThreadPriority Value) {
  FPriority = Value;
  // A running worker takes the new value at once; a later worker reads it when it starts.
  if (FThread != nullptr) FThread->SetPriority(Value);
}

void TMMHiTimer::GetTimerCaps(uint32_t& PeriodMin, uint32_t& PeriodMax) {
  TTimeCaps caps{0, 0};
  timeGetDevCaps(&caps, sizeof(caps));
  PeriodMin = caps.wPeriodMin;
  PeriodMax = caps.wPeriodMax;
}

// Used for both timeBeginPeriod and timeEndPeriod, so each raise is matched by a lowering of the
// same period.
uint32_t TMMHiTimer::MinPeriod() {
  uint32_t least, most;
  GetTimerCaps(least, most);
  return least;
}

void TMMHiTimer::Timer() {
  // Enabled is checked again, so a tick delivered after disabling does nothing.
  if (FOnTimer && FEnabled) FOnTimer(this);
}

void TMMHiTimer::DoTimer() {
  // In thread mode with Synchronize set, OnTimer runs on the main thread through the worker,
  // flagged as in synchronize for its duration. Otherwise it runs on the calling thread.
  if (FCallBackMode == cmThread && FSynchronize && FThread != nullptr) {
    FInSynchronize = true;
    FThread->Synchronize([this] { Timer(); });
    FInSynchronize = false;
  } else {
    Timer();
  }
}

// Runs on the timer's own thread; User carries the component pointer that was given to
// timeSetEvent.
void TMMHiTimer::TimerCallback(uint32_t TimerID, uint32_t, uintptr_t User, uintptr_t, uintptr_t) {
  auto* self = reinterpret_cast<TMMHiTimer*>(User);
  if (self == nullptr) return;
  try {
    switch (self->FCallBackMode) {
      case cmWindow:
        // The count is raised before posting and lowered again if the post fails. WindowProc
        // lowers it once per handled tick, so with ten pending an eleventh tick is dropped.
        if (self->FPendingMessages < kMaxPendingTimerMessages && self->FWindow) {
          ++self->FPendingMessages;
          if (!PostMessage(self->FWindow->Handle(), MM_HITIMER, TimerID)) --self->FPendingMessages;
        }
        break;
      case cmCallback:
        self->DoTimer();
        break;
      case cmThread:
        // Only wakes the worker; OnTimer runs there.
        if (self->FTimerEvent) self->FTimerEvent->SetEvent();
        break;
    }
  } catch (...) {
    ShowCurrentError();
  }
}

void TMMHiTimer::WindowProc(TMessage& Message) {
  // A message from a timer that has since been killed carries another id and is ignored, as is any
  // message while the timer is off.
  if (Message.Msg != MM_HITIMER || Message.WParam != FTimerID || FTimerID == 0) return;
  const uint32_t id = FTimerID;
  try {
    Timer();
  } catch (...) {
    ShowCurrentError();
  }
  // A tick that turned the timer off or on again has had its count reset already.
  if (FTimerID == id) --FPendingMessages;
}

void TMMHiTimer::StopThread() {
  // Stopped, Terminate and the event wake the worker and make its loop exit. Detach takes the
  // delivery lock, so it also waits for an OnTimer call in progress. Resetting the events drops
  // only this side's references; the worker still holds its own.
  FThread->Stopped = true;
  FThread->Terminate();
  FTimerEvent->SetEvent();
  if (FWaitForTerminate && !FInSynchronize) FReadyEvent->WaitFor(kThreadTimeoutMs);
  FThread->Detach();
  Retire(FThread);
  FThread = nullptr;
  FTimerEvent.reset();
  FReadyEvent.reset();
  FThreadActive = false;
  FInSynchronize = false;
}

void TMMHiTimer::StartThread() {
  FReadyEvent = std::make_shared<TEvent>(false, false);
  FTimerEvent = std::make_shared<TEvent>(false, false);
  // The error text is built before the thread exists. Startup fails if Resume throws or if the
  // worker does not signal ready within 5000 ms.
  const std::string failure = DeviceCallError("HiTimer", LoadResStr(txtCreateThread));
  FThread = new TMMTimerThread(this, FTimerEvent, FReadyEvent);
  FThread->Stopped = false;
  FThreadActive = true;
  try {
    FThread->Resume();
  } catch (const std::system_error&) {
    throw EMMHiTimerError(failure);
  }
  if (FReadyEvent->WaitFor(kThreadTimeoutMs) != wrSignaled) throw EMMHiTimerError(failure);
}

void TMMHiTimer::UpdateTimer() {
  // Nothing happens while designing or loading; Loaded calls this again afterwards.
  if (IsDesigning() || IsLoading()) return;
  // The multimedia timer goes first, so no tick reaches a thread or window being torn down.
  if (FTimerID != 0) {
    timeKillEvent(FTimerID);
    FTimerID = 0;
    if (FWindow) {
      // Ticks already posted are removed, so the pending count starts again at zero.
      RemovePendingMessages(FWindow->Handle(), MM_HITIMER, MM_HITIMER);
      FWindow.reset();
      FPendingMessages = 0;
    }
    timeEndPeriod(MinPeriod());
  }
  if (FThreadActive) StopThread();
  // The timer stays off with a non-positive interval, when disabled, or with no OnTimer.
  if (FInterval <= 0 || !FEnabled || !FOnTimer) return;
  // The window or worker exists before timeSetEvent, so the first tick finds it.
  if (FCallBackMode == cmWindow) FWindow = std::make_unique<THiddenWindow>([this](TMessage& m) { WindowProc(m); });
  else if (FCallBackMode == cmThread) StartThread();
  timeBeginPeriod(MinPeriod());
  FTimerID = timeSetEvent(static_cast<uint32_t>(FInterval), 0, &TimerCallback, reinterpret_cast<uintptr_t>(this),
                          TIME_PERIODIC);
  if (FTimerID == 0) {
    // The period raised above is lowered again before the error is thrown.
    timeEndPeriod(MinPeriod());
    throw EOutOfResources("Not enough timers available");
  }
}
