#pragma once
// Plays the data of its chain on a wave output device and drives the chain: every buffer the
// device finishes is pushed to Output, refilled from Input and queued again; when the source
// runs dry the component stops itself and reports OnStop.
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "engine/Enums.h"
#include "engine/SoundComponent.h"
#include "platform/msgloop/MessageQueue.h"
#include "platform/sync/Sync.h"
#include "platform/waveout/WaveOut.h"

using TMMDeviceId = int32_t;
constexpr TMMDeviceId WAVE_MAPPER_ID = -1;
constexpr TMMDeviceId INVALID_ID = -2;

enum TMMWaveOutStates { wosClose, wosOpen, wosPlay, wosPause };
// A set of TMMWaveOutStates, one bit each.
using TMMWaveOutState = uint32_t;
constexpr TMMWaveOutState StateBit(TMMWaveOutStates S) { return 1u << S; }

constexpr int kMaxWaveOutBuffers = 500;
// The private message that makes the main thread stop the device after the last buffer.
// It carries the run it was posted for (see Run), and a later run ignores it.
constexpr uint32_t MM_WOM_STOP = 0x8001;
// A worker thread that died asks the main thread to close the device (same run rule).
constexpr uint32_t MM_WOM_THREADFAILED = 0x8002;

// Finished buffers are taken strictly in ring order, whatever the driver reported.
extern bool FIX_BUFFERS;
extern TThreadPriority WAVEOUT_PRIORITY;

class TWaveOutMailbox;

class TMMWaveOut : public TMMCustomSoundComponent {
 public:
  explicit TMMWaveOut(TComponent* AOwner = nullptr);
  ~TMMWaveOut() override;

  // Properties.
  int32_t NumBuffers() const { return FNumBuffers; }
  void SetNumBuffers(int32_t Value);
  TMMDeviceId DeviceID() const { return FDeviceID; }
  void SetDeviceID(TMMDeviceId Value);
  const std::string& ProductName() const { return FProductName; }
  TMMTimeFormats TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(TMMTimeFormats Value) { FTimeFormat = Value; }
  TMMCBMode CallBackMode() const { return FCallBackMode; }
  void SetCallBackMode(TMMCBMode Value);
  bool Looping() const { return FLooping; }
  void SetLooping(bool Value);
  uint16_t LoopCount() const { return FLoopCount; }
  void SetLoopCount(uint16_t Value);
  bool ShowHourGlass() const { return FShowHourGlass; }
  void SetShowHourGlass(bool Value) { FShowHourGlass = Value; }

  TNotifyEvent OnError, OnOpen, OnStart, OnPause, OnRestart, OnStop, OnClose, OnLooping;

  // Read-only values.
  int32_t Position();
  TMMWaveOutState State() const { return FState; }
  bool InState(TMMWaveOutStates S) const { return (FState & StateBit(S)) != 0; }
  // Counts starts and stops: done and stop messages carry the run they belong to, so one that
  // arrives after the device was stopped (and perhaps started again) is dropped.
  uint32_t Run() const { return FRun; }
  HWAVEOUT Handle() const { return FHandle; }
  int32_t LastError() const { return FLastError; }
  int32_t NumDevs() const { return FNumDevs; }
  uint32_t DriverVersion() const { return FDriverVersion; }
  const TWaveOutCaps& Caps() const { return FCaps; }

  bool QueryDevice(TMMDeviceId DeviceID, PWaveFormatEx Format);

  virtual void Error(const std::string& Message);
  virtual void Open();
  virtual void Close();
  virtual void Reset();
  virtual void Start();
  virtual void Pause();
  virtual void Restart();
  virtual void Stop();

  // The chain.
  void SetPWaveFormat(PWaveFormatEx Format) override;
  void SetBufferSize(int32_t Size) override;
  void Opened() override { Open(); }
  void Closed() override { Close(); }
  void Started() override { Start(); }
  void Paused() override { Pause(); }
  void Restarted() override { Restart(); }
  void Stopped() override { Stop(); }
  void BufferReady(PWaveHdr lpWaveHdr) override {}
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

  // Worker thread entry: false when the refill failed and the thread must end.
  bool ThreadMessage(const TMessage& Message);

 private:
  static void DeviceCallback(HWAVEOUT Device, uint32_t Msg, uintptr_t Instance, uintptr_t Param1, uintptr_t Param2);
  void WindowProc(TMessage& Message);
  void RefillHandler(PWaveHdr Header, uint32_t ForRun);
  void FinishHandler();
  void LeaveHandler();
  bool OnHandlerThread() const;
  void WaitForHandlers();
  void NextRun();
  void SetState(TMMWaveOutState Value) { FState = Value; }
  void Include(TMMWaveOutStates S) { FState |= StateBit(S); }
  void Exclude(TMMWaveOutStates S) { FState &= ~StateBit(S); }

  // Device results: a failure raises Call + the device text.
  void Check(MMRESULT Result, const std::string& Call);
  std::string DeviceText(MMRESULT Result);
  void RaiseOnError();
  template <typename TBody>
  void Guarded(TBody Body);

  void StartThread();
  void EndThread();
  std::string CloseDevice();
  void ClosedStep();
  void StopStep();
  void FreeBuffers();
  void WaitWhile(const std::function<bool()>& Busy, int Pauses);
  int32_t LoadBuffer(PMMWaveHdr Header);
  void QueueBuffer(PMMWaveHdr Header);
  int32_t DeviceSamplePosition();

  std::unique_ptr<THiddenWindow> FWindow;
  std::atomic<HWAVEOUT> FHandle{nullptr};
  std::atomic<TMMWaveOutState> FState{StateBit(wosClose)};
  std::array<PMMWaveHdr, kMaxWaveOutBuffers> FHeaders{};
  std::atomic<int32_t> FNextIndex{0};
  std::atomic<int32_t> FLastError{0};
  int32_t FNumDevs = 0;
  TWaveOutCaps FCaps{};
  uint32_t FDriverVersion = 0;
  std::atomic<int32_t> FInHandler{0};
  std::atomic<std::thread::id> FHandlerThread{};
  std::atomic<uint32_t> FRun{0};
  std::atomic<bool> FStopPending{false};
  std::atomic<bool> FClosePending{false};
  std::atomic<bool> FStopping{false};
  std::atomic<bool> FClosing{false};
  std::atomic<bool> FResetting{false};
  std::atomic<uint32_t> FLoopsLeft{0};
  std::atomic<int32_t> FLoopPosition{0};
  std::atomic<int32_t> FPausedSamples{0};
  std::atomic<bool> FMoreBuffers{false};
  std::atomic<int32_t> FUsedCount{0};
  std::atomic<int32_t> FQueuedCount{0};
  std::string FThreadError;  // written by the worker before it posts the failure
  std::shared_ptr<TWaveOutMailbox> FMailbox;
  std::shared_ptr<TEvent> FReadyEvent;
  TCriticalSection FLock;

  int32_t FNumBuffers = 10;
  TMMDeviceId FDeviceID = 0;
  std::string FProductName;
  TMMTimeFormats FTimeFormat = tfByte;
  TMMCBMode FCallBackMode = cmWindow;
  bool FLooping = false;
  uint16_t FLoopCount = 0;
  bool FShowHourGlass = true;
};

// The device name from its capabilities; empty for a number outside -1..devices-1.
std::string WaveOutGetDeviceName(TMMDeviceId DeviceID);
