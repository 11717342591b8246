/*
 * Events built on a mutex and condition variable, and worker threads. Resume starts Run on a new
 * std::thread. Run records the kernel id, applies the priority as a nice value, and runs Execute
 * and OnTerminate. It then deletes the object or marks it Finished. A thread-local pointer serves
 * Current, and Synchronize defers to RunOnMainThread.
 */
#include "platform/sync/Sync.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

#include "platform/msgloop/MessageQueue.h"

namespace {
thread_local TThread* tCurrentThread = nullptr;

int NiceOf(TThreadPriority Priority) {
  static constexpr int kNice[] = {19, 10, 5, 0, -5, -10, -15};
  // Indexed by enum order: tpIdle gets nice 19, tpNormal 0 and tpTimeCritical -15; a lower nice
  // value means more CPU time.
  return kNice[Priority];
}
}  // namespace

void TEvent::SetEvent() {
  std::lock_guard<std::mutex> guard(FLock);
  FSignaled = true;
  // Auto-reset wakes one waiter, and WaitFor clears FSignaled under the lock, so one SetEvent lets
  // at most one waiter through.
  if (FManualReset) FChanged.notify_all();
  else FChanged.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> guard(FLock);
  FSignaled = false;
}

TWaitResult TEvent::WaitFor(uint32_t TimeoutMs) {
  std::unique_lock<std::mutex> guard(FLock);
  const auto signaled = [this] { return FSignaled; };
  if (TimeoutMs == INFINITE) {
    FChanged.wait(guard, signaled);
  } else if (!FChanged.wait_for(guard, std::chrono::milliseconds(TimeoutMs), signaled)) {
    return wrTimeout;
  }
  if (!FManualReset) FSignaled = false;
  return wrSignaled;
}

TThread::TThread() = default;

TThread::~TThread() {
  if (FThread.joinable()) {
    if (FThread.get_id() == std::this_thread::get_id()) {
      FThread.detach();  // a self-freeing thread deleting itself
    } else {
      FTerminated = true;
      FThread.join();
    }
  }
}

void TThread::Resume() {
  std::lock_guard<std::mutex> guard(FStateLock);
  if (FStarted) return;
  FStarted = true;
  FThread = std::thread([this] { Run(); });
}

void TThread::Run() {
  tCurrentThread = this;
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    // The kernel id exists only on the worker. Until it is set, SetPriority just stores FPriority,
    // and the ApplyPriority call below applies it.
    FKernelId = static_cast<int>(syscall(SYS_gettid));
  }
  ApplyPriority();
  Execute();
  if (OnTerminate) OnTerminate(this);
  tCurrentThread = nullptr;
  if (FFreeOnTerminate) {
    // Nothing of this object may be touched after delete, so a self-freeing thread never sets
    // FFinished.
    delete this;
    return;
  }
  std::lock_guard<std::mutex> guard(FStateLock);
  FFinished = true;
  FStateChanged.notify_all();
}

void TThread::SetPriority(TThreadPriority Value) {
  FPriority = Value;
  ApplyPriority();
}

void TThread::ApplyPriority() {
  int id;
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    id = FKernelId;
  }
  if (id != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(id), NiceOf(FPriority));  // best effort
}

int32_t TThread::WaitFor() {
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
  return ReturnValue;
}

void TThread::Synchronize(const std::function<void()>& Method) { RunOnMainThread(Method); }

TThread* TThread::Current() { return tCurrentThread; }

void SleepMs(uint32_t Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }

uint32_t GetTickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
