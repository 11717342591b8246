#pragma once
// A component that calls OnTimer every Interval milliseconds on a multimedia timer, delivered on
// the main thread through a hidden window, or through a worker thread of its own.
#include <atomic>
#include <memory>

#include "engine/Component.h"
#include "engine/Enums.h"
#include "platform/msgloop/MessageQueue.h"
#include "platform/sync/Sync.h"

// The private message a timer tick posts to the hidden window.
constexpr uint32_t MM_HITIMER = 0x800A;
// Ticks waiting in the main queue at most; further ticks are dropped while it is busy.
constexpr int kMaxPendingTimerMessages = 10;

class TMMHiTimer;

class TMMTimerThread : public TThread {
 public:
  TMMTimerThread(TMMHiTimer* Timer, std::shared_ptr<TEvent> TimerEvent, std::shared_ptr<TEvent> ReadyEvent);

  // The timer this thread serves, or nullptr once detached; only the main thread detaches.
  TMMHiTimer* Timer() const { return FTimer; }
  void Detach();
  // Held while OnTimer runs on this thread.
  TCriticalSection& DeliveryLock() { return FDelivering; }
  std::atomic<bool> Stopped{false};

 protected:
  void Execute() override;

 private:
  bool Attached() const { return FTimer != nullptr; }

  std::atomic<TMMHiTimer*> FTimer;
  std::shared_ptr<TEvent> FTimerEvent;
  std::shared_ptr<TEvent> FReadyEvent;
  // Detaching and replacing OnTimer wait for a call running here.
  TCriticalSection FDelivering;
};

class TMMHiTimer : public TComponent {
 public:
  explicit TMMHiTimer(TComponent* AOwner = nullptr);
  ~TMMHiTimer() override;

  TMMCBMode CallBackMode() const { return FCallBackMode; }
  void SetCallBackMode(TMMCBMode Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int32_t Interval() const { return FInterval; }
  void SetInterval(int32_t Value);
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent Value);
  TThreadPriority Priority() const { return FPriority; }
  void SetPriority(TThreadPriority Value);
  bool Synchronize() const { return FSynchronize; }
  void SetSynchronize(bool Value) { FSynchronize = Value; }
  bool WaitForTerminate() const { return FWaitForTerminate; }
  void SetWaitForTerminate(bool Value) { FWaitForTerminate = Value; }

  void Loaded() override;
  void GetTimerCaps(uint32_t& PeriodMin, uint32_t& PeriodMax);

  // What exists right now (0 / false when the timer is off).
  uint32_t TimerID() const { return FTimerID; }
  bool ThreadActive() const { return FThreadActive; }
  HWND WindowHandle() const { return FWindow ? FWindow->Handle() : 0; }
  int PendingMessages() const { return FPendingMessages; }

 protected:
  // The delivery step: OnTimer, when assigned and enabled.
  virtual void Timer();

 private:
  friend class TMMTimerThread;
  static void TimerCallback(uint32_t TimerID, uint32_t Msg, uintptr_t User, uintptr_t, uintptr_t);
  void UpdateTimer();
  void StopThread();
  void StartThread();
  void DoTimer();
  void WindowProc(TMessage& Message);
  uint32_t MinPeriod();

  TMMTimerThread* FThread = nullptr;
  std::shared_ptr<TEvent> FTimerEvent;
  std::shared_ptr<TEvent> FReadyEvent;
  bool FThreadActive = false;
  std::atomic<bool> FInSynchronize{false};
  std::atomic<int> FPendingMessages{0};
  std::unique_ptr<THiddenWindow> FWindow;
  std::atomic<uint32_t> FTimerID{0};

  TMMCBMode FCallBackMode = cmWindow;
  std::atomic<bool> FEnabled{true};
  int32_t FInterval = 1000;
  TNotifyEvent FOnTimer;
  TThreadPriority FPriority = tpNormal;
  std::atomic<bool> FSynchronize{true};
  bool FWaitForTerminate = false;
};
