#pragma once
// Events, critical sections and worker threads with the semantics the components expect.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

constexpr uint32_t INFINITE = 0xFFFFFFFFu;

enum TWaitResult { wrSignaled, wrTimeout };

// An auto-reset event lets one waiter through per SetEvent; a manual-reset event stays
// signalled until ResetEvent.
class TEvent {
 public:
  TEvent(bool ManualReset, bool InitialState) : FManualReset(ManualReset), FSignaled(InitialState) {}
  void SetEvent();
  void ResetEvent();
  TWaitResult WaitFor(uint32_t TimeoutMs = INFINITE);

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  const bool FManualReset;
  bool FSignaled;
};

// Re-entrant on the owning thread, like a Windows critical section.
class TCriticalSection {
 public:
  void Enter() { FLock.lock(); }
  void Leave() { FLock.unlock(); }
  bool TryEnter() { return FLock.try_lock(); }

 private:
  std::recursive_mutex FLock;
};

class TCriticalSectionGuard {
 public:
  explicit TCriticalSectionGuard(TCriticalSection& Section) : FSection(Section) { FSection.Enter(); }
  ~TCriticalSectionGuard() { FSection.Leave(); }
  TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
  TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

 private:
  TCriticalSection& FSection;
};

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A worker thread. It is always created suspended and runs Execute once Resume is called.
// With FreeOnTerminate it deletes itself when Execute returns; otherwise its owner calls
// WaitFor (derived classes must do so before their own members go away).
class TThread {
 public:
  TThread();
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Resume();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  bool Started() const { return FStarted; }
  bool Finished() const { return FFinished; }
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  // Raising a priority above normal needs privileges on Linux: it is tried and may quietly
  // have no effect.
  void SetPriority(TThreadPriority Value);
  TThreadPriority Priority() const { return FPriority; }
  // Waits for Execute to return; returns ReturnValue.
  int32_t WaitFor();
  // Runs Method on the main thread and waits for it.
  void Synchronize(const std::function<void()>& Method);

  int32_t ReturnValue = 0;
  // Runs on the worker after Execute, before a self-freeing thread deletes itself.
  std::function<void(TThread*)> OnTerminate;

  // The TThread running the calling code, or nullptr on threads not made by TThread.
  static TThread* Current();

 protected:
  virtual void Execute() = 0;

 private:
  void Run();
  void ApplyPriority();

  std::thread FThread;
  std::mutex FStateLock;
  std::condition_variable FStateChanged;
  // Read by other threads without the state lock.
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FFinished{false};
  bool FFreeOnTerminate = false;
  TThreadPriority FPriority = tpNormal;
  int FKernelId = 0;
};

void SleepMs(uint32_t Milliseconds);
// Milliseconds on a monotonic clock (the tick count of the original timers).
uint32_t GetTickCount();
