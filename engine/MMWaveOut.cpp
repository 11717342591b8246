#include "engine/MMWaveOut.h"

#include <algorithm>

#include <cstring>

#include "engine/Errors.h"
#include "engine/LibraryTexts.h"
#include "engine/ValueHelpers.h"
#include "engine/WaveOutThread.h"
#include "platform/msgloop/AppHooks.h"
#include "platform/msgloop/MessageBox.h"

bool FIX_BUFFERS = true;
TThreadPriority WAVEOUT_PRIORITY = tpHigher;

namespace {

constexpr int kMinBufferSize = 32;
constexpr int kThreadTimeoutMs = 5000;
constexpr int kNotifyPauses = 500;  // of 10 ms
constexpr int kResetPauses = 100;
constexpr int kUnprepareRetries = 65000;
constexpr int32_t kHourGlassBytes = 100000;

const char* const kCallbackRefused =
    "\"CallBacks\" are called at interrupt time !\n\rThis is currently only supported under Windows 95";

uint32_t DeviceNumber(TMMDeviceId Id) { return Id == WAVE_MAPPER_ID ? WAVE_MAPPER : static_cast<uint32_t>(Id); }

std::string ErrorText(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return LoadResStr(txtUnknown);
  }
}

// The standard-format bit for a PCM format, or 0 when the bits say nothing about it.
uint32_t StandardFormatBit(const TWaveFormatEx& Format) {
  const uint16_t rate = static_cast<uint16_t>(Format.nSamplesPerSec);
  int band;
  if (rate >= 8000 && rate <= 11025) band = 0;
  else if (rate >= 11026 && rate <= 22050) band = 4;
  else if (rate >= 22051 && rate <= 48000) band = 8;
  else return 0;
  if ((Format.wBitsPerSample != 8 && Format.wBitsPerSample != 16) || Format.nChannels < 1 || Format.nChannels > 2)
    return 0;
  return 1u << (band + (Format.wBitsPerSample == 16 ? 2 : 0) + (Format.nChannels == 2 ? 1 : 0));
}

}  // namespace

std::string WaveOutGetDeviceName(TMMDeviceId DeviceID) {
  const int32_t count = static_cast<int32_t>(waveOutGetNumDevs());
  if (DeviceID < WAVE_MAPPER_ID || DeviceID >= count) return "";
  TWaveOutCaps caps{};
  if (waveOutGetDevCaps(DeviceNumber(DeviceID), &caps, sizeof(caps)) != MMSYSERR_NOERROR) return "";
  return std::string(caps.szPname, strnlen(caps.szPname, sizeof(caps.szPname)));
}

TMMWaveOut::TMMWaveOut(TComponent* AOwner) : TMMCustomSoundComponent(AOwner) {
  FNumDevs = static_cast<int32_t>(waveOutGetNumDevs());
  SetDeviceID(0);
}

TMMWaveOut::~TMMWaveOut() {
  Destroying();
  if (FHandle != nullptr) {
    // A refill still running would defer the close to a stop message no one will handle:
    // no new refill may start, and the running one is waited for.
    {
      TCriticalSectionGuard guard(FLock);
      FStopping = true;
      NextRun();
    }
    WaitForHandlers();
    Close();
  }
  FWindow.reset();
  FreeBuffers();
}

// ---- errors ----

void TMMWaveOut::RaiseOnError() {
  if (OnError) OnError(this);
}

void TMMWaveOut::Error(const std::string& Message) {
  RaiseOnError();
  throw EMMWaveOutError(Message);
}

std::string TMMWaveOut::DeviceText(MMRESULT Result) {
  char text[MAXERRORLENGTH] = {};
  if (waveOutGetErrorText(Result, text, sizeof(text)) != MMSYSERR_NOERROR) return LoadResStr(txtErrorOutOfRange);
  return text;
}

void TMMWaveOut::Check(MMRESULT Result, const std::string& Call) {
  FLastError = static_cast<int32_t>(Result);
  if (Result != MMSYSERR_NOERROR) Error(DeviceCallError(Call, DeviceText(Result)));
}

// Runs Body; an error raises OnError once more, closes the component and goes on to the caller.
template <typename TBody>
void TMMWaveOut::Guarded(TBody Body) {
  try {
    Body();
  } catch (...) {
    RaiseOnError();
    Close();
    throw;
  }
}

// ---- properties ----

void TMMWaveOut::SetPWaveFormat(PWaveFormatEx Format) {
  Close();
  TMMCustomSoundComponent::SetPWaveFormat(Format);
}

void TMMWaveOut::SetBufferSize(int32_t Size) {
  if (Size == GetBufferSize()) return;
  if (!InState(wosClose)) Error(LoadResStr(txtPropertyWhileOpen));
  TMMCustomSoundComponent::SetBufferSize(Max(Size, kMinBufferSize));
}

void TMMWaveOut::SetNumBuffers(int32_t Value) {
  if (Value == FNumBuffers || Value <= 1) return;
  if (!InState(wosClose)) Error(LoadResStr(txtPropertyWhileOpen));
  FNumBuffers = Min(Value, kMaxWaveOutBuffers);
}

void TMMWaveOut::SetDeviceID(TMMDeviceId Value) {
  if (!InState(wosClose)) Error(LoadResStr(txtPropertyWhileOpen));
  FProductName = LoadResStr(txtNoWaveOutDevice);
  FDriverVersion = 0;
  if (FNumDevs > 0 && Value >= WAVE_MAPPER_ID && Value < FNumDevs &&
      waveOutGetDevCaps(DeviceNumber(Value), &FCaps, sizeof(FCaps)) == MMSYSERR_NOERROR) {
    FProductName = std::string(FCaps.szPname, strnlen(FCaps.szPname, sizeof(FCaps.szPname)));
    FDriverVersion = FCaps.vDriverVersion;
  }
  FDeviceID = (Value < WAVE_MAPPER_ID || Value >= FNumDevs) ? INVALID_ID : Value;
}

void TMMWaveOut::SetCallBackMode(TMMCBMode Value) {
  if (!InState(wosClose)) Error(LoadResStr(txtPropertyWhileOpen));
  // Delivery at interrupt time does not exist here.
  if (Value == cmCallback) return ShowMessageBox(kCallbackRefused, "TMMWaveOut", MB_OK);
  FCallBackMode = Value;
}

void TMMWaveOut::SetLooping(bool Value) {
  FLooping = Value;
  FLoopsLeft = FLoopCount;
}

void TMMWaveOut::SetLoopCount(uint16_t Value) {
  FLoopCount = Value;
  FLoopsLeft = FLoopCount;
}

bool TMMWaveOut::QueryDevice(TMMDeviceId DeviceID, PWaveFormatEx Format) {
  if (DeviceID >= FNumDevs || DeviceID < WAVE_MAPPER_ID || Format == nullptr) return false;
  if (waveOutOpen(nullptr, DeviceNumber(DeviceID), Format, nullptr, 0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR)
    return false;
  TWaveOutCaps caps{};
  if (waveOutGetDevCaps(DeviceNumber(DeviceID), &caps, sizeof(caps)) != MMSYSERR_NOERROR) return false;
  if (Format->wFormatTag != WAVE_FORMAT_PCM) return true;
  const uint32_t bit = StandardFormatBit(*Format);
  return bit == 0 || (caps.dwFormats & bit) != 0;
}

// ---- waiting ----

void TMMWaveOut::WaitWhile(const std::function<bool()>& Busy, int Pauses) {
  // Notifications come through the function callback, so nothing needs pumping meanwhile.
  // The pauses of 10 ms bound the wait; the condition is looked at every millisecond, so a
  // notification that comes right after the first look costs one millisecond, not ten.
  const uint32_t until = GetTickCount() + 10 * static_cast<uint32_t>(std::max(Pauses, 0));
  while (Busy() && static_cast<int32_t>(until - GetTickCount()) > 0) SleepMs(1);
}

// Called with FLock held (or before any worker exists).
void TMMWaveOut::NextRun() { FRun = FRun + 1; }

bool TMMWaveOut::OnHandlerThread() const { return FHandlerThread.load() == std::this_thread::get_id(); }

// A refill running on another thread is let finish. It may be waiting for the main thread
// itself (an event it synchronises), so those calls are served meanwhile; nothing else runs.
void TMMWaveOut::WaitForHandlers() {
  while (FInHandler > 0) {
    if (IsMainThread()) PumpWaitingCalls();
    SleepMs(1);
  }
}

// ---- device notifications ----

void TMMWaveOut::DeviceCallback(HWAVEOUT Device, uint32_t Msg, uintptr_t Instance, uintptr_t Param1, uintptr_t) {
  auto* self = reinterpret_cast<TMMWaveOut*>(Instance);
  if (self == nullptr) return;
  switch (Msg) {
    case WOM_OPEN:
      self->SetState(StateBit(wosOpen));
      return;
    case WOM_CLOSE:
      self->SetState(StateBit(wosClose));
      return;
    case WOM_DONE:
      break;
    default:
      return;
  }
  if (self->FQueuedCount.fetch_sub(1) == 1 && self->FResetting) {
    self->FResetting = false;
    return;
  }
  if (self->FResetting || self->FStopping) return;
  const TMessage done{WOM_DONE, self->FRun.load(), static_cast<intptr_t>(Param1), 0};
  if (self->FCallBackMode == cmThread && self->FMailbox) self->FMailbox->Post(done);
  else if (self->FWindow) PostMessage(self->FWindow->Handle(), WOM_DONE, done.WParam, done.LParam);
}

void TMMWaveOut::WindowProc(TMessage& Message) {
  const bool forDevice = Message.WParam == FRun && FHandle != nullptr;
  try {
    switch (Message.Msg) {
      case WOM_DONE:
        RefillHandler(reinterpret_cast<PWaveHdr>(Message.LParam), static_cast<uint32_t>(Message.WParam));
        return;
      case MM_WOM_STOP:
        if (forDevice) Stop();
        return;
      case MM_WOM_THREADFAILED:
        // The worker thread could not refill: the device is stopped and closed here.
        if (forDevice) Close();
        ShowApplicationError(FThreadError);
        return;
      default:
        return;
    }
  } catch (...) {
    if (Message.Msg == MM_WOM_STOP) {
      RaiseOnError();
      Close();
    }
    ShowApplicationError(ErrorText(std::current_exception()));
  }
}

bool TMMWaveOut::ThreadMessage(const TMessage& Message) {
  if (Message.Msg != WOM_DONE) return true;
  try {
    RefillHandler(reinterpret_cast<PWaveHdr>(Message.LParam), static_cast<uint32_t>(Message.WParam));
    return true;
  } catch (...) {
    FThreadError = ErrorText(std::current_exception());
    if (FWindow) PostMessage(FWindow->Handle(), MM_WOM_THREADFAILED, Message.WParam);
    return false;
  }
}

// ---- buffers ----

void TMMWaveOut::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  PMMWaveHdr header = AsMMWaveHdr(lpWaveHdr);
  header->dwBufferLength = static_cast<uint32_t>(GetBufferSize());
  header->dwBytesRecorded = 0;
  header->dwLooping = FLooping ? -1 : 0;
  if (FLooping) {
    header->dwLoopCount = FLoopCount;
    header->dwLoopsLeft = static_cast<int32_t>(FLoopsLeft);
    header->dwLoopRestarted = 0;
  }
  // The chain's default pull without its OnBufferFilled: this component raises that event
  // when it hands the buffer to the device, once per buffer.
  if (OnBufferLoad) OnBufferLoad(this, lpWaveHdr, MoreBuffers);
  if (GetInput() != nullptr) GetInput()->BufferLoad(lpWaveHdr, MoreBuffers);
  header->dwBufferLength = header->dwBytesRecorded;
  if (FLooping) FLoopsLeft = static_cast<uint32_t>(header->dwLoopsLeft);
}

int32_t TMMWaveOut::LoadBuffer(PMMWaveHdr Header) {
  bool more = false;
  BufferLoad(Header, more);
  const int32_t bytes = static_cast<int32_t>(Header->dwBytesRecorded);
  FMoreBuffers = bytes > 0 && more;
  return bytes;
}

void TMMWaveOut::QueueBuffer(PMMWaveHdr Header) {
  if (OnBufferFilled) OnBufferFilled(this, Header);
  if (FStopping) return;
  Header->dwFlags = WHDR_PREPARED;
  // Counted before the write: a fast device may hand the buffer back before the write returns.
  {
    TCriticalSectionGuard guard(FLock);
    ++FQueuedCount;
  }
  const MMRESULT result = waveOutWrite(FHandle, Header, sizeof(TWaveHdr));
  if (result != MMSYSERR_NOERROR) --FQueuedCount;
  Check(result, "WaveOutWrite");
}

void TMMWaveOut::FreeBuffers() {
  bool failed = false;
  for (PMMWaveHdr& header : FHeaders) {
    if (header == nullptr) continue;
    try {
      FreeWaveHeader(header);
    } catch (...) {
      failed = true;
      header = nullptr;
    }
  }
  if (failed) Error(LoadResStr(txtFreeHeader));
}

// ---- the refill handler ----

void TMMWaveOut::RefillHandler(PWaveHdr Header, uint32_t ForRun) {
  {
    // Entering under the lock: Stop either sees this handler or the handler sees Stopping.
    TCriticalSectionGuard guard(FLock);
    if (ForRun != FRun || !InState(wosPlay) || FResetting || FStopping || FUsedCount <= 0) return;
    ++FInHandler;
    FHandlerThread = std::this_thread::get_id();
  }
  try {
    PMMWaveHdr h = FIX_BUFFERS ? FHeaders[FNextIndex] : AsMMWaveHdr(Header);
    FNextIndex = FNextIndex + 1 >= FUsedCount ? 0 : FNextIndex + 1;
    h->lpNextHdr = FHeaders[FNextIndex];
    TMMDSPComponent::BufferReady(h);
    if (FMoreBuffers && !FStopPending) {
      if (h->dwLoopRestarted) {
        {
          TCriticalSectionGuard guard(FLock);
          FLoopPosition = DeviceSamplePosition();
          h->dwLoopRestarted = 0;
        }
        if (OnLooping) OnLooping(this);
      }
      if (LoadBuffer(h) <= 0 && !FStopPending) Error(LoadResStr(txtErrorFilling));
      if (!FStopPending) QueueBuffer(h);
    }
  } catch (...) {
    RaiseOnError();
    FinishHandler();
    throw;
  }
  FinishHandler();
}

void TMMWaveOut::FinishHandler() {
  bool stopNow;
  uint32_t run;
  {
    TCriticalSectionGuard guard(FLock);
    // All buffers back counts as the end only once the source has run dry: a fast device can
    // hand every buffer back before the refills of the done messages still waiting here.
    stopNow = FInHandler == 1 && (FStopPending || (FQueuedCount == 0 && !FMoreBuffers && !FResetting));
    if (stopNow) FStopping = true;
    run = FRun;
  }
  // Still counted as running until the device is paused and the stop is posted: a Stop on the
  // main thread waits for that, so it never meets a handler touching a device it closed.
  try {
    if (stopNow) {
      Check(waveOutPause(FHandle), "WaveOutPause");
      if (FWindow) PostMessage(FWindow->Handle(), MM_WOM_STOP, run);
    }
  } catch (...) {
    LeaveHandler();
    throw;
  }
  LeaveHandler();
}

void TMMWaveOut::LeaveHandler() {
  TCriticalSectionGuard guard(FLock);
  if (--FInHandler == 0) FHandlerThread = std::thread::id();
}

// ---- the worker thread ----

void TMMWaveOut::StartThread() {
  TCriticalSectionGuard guard(FLock);
  FReadyEvent = std::make_shared<TEvent>(false, false);
  FMailbox = std::make_shared<TWaveOutMailbox>();
  auto* thread = new TMMWaveOutThread(this, FMailbox, FReadyEvent);
  thread->SetFreeOnTerminate(true);
  thread->Resume();
  if (FReadyEvent->WaitFor(kThreadTimeoutMs) != wrSignaled)
    Error(DeviceCallError("WaveOut", LoadResStr(txtCreateThread)));
}

// The thread signals its end also after a failure, so it is always waited for: once Close
// returns, no thread of this component is left running.
void TMMWaveOut::EndThread() {
  if (!FMailbox || !FReadyEvent) return;
  FMailbox->SetTerminate();
  FReadyEvent->WaitFor(kThreadTimeoutMs);
  FMailbox.reset();
  FReadyEvent.reset();
}

// ---- life cycle ----

void TMMWaveOut::Open() {
  if (FNumDevs == 0) Error(LoadResStr(txtNoWaveOutDevice));
  if (FDeviceID == INVALID_ID) Error(LoadResStr(txtInvalidDeviceID));
  if (PWaveFormat() == nullptr) Error(DeviceCallError("WaveOutOpen", LoadResStr(txtInvalidWaveFormatOpen)));
  if (!InState(wosClose)) Close();
  if (!InState(wosClose) || FClosing) return;
  FClosing = false;
  FResetting = false;
  FStopping = false;
  try {
    if (!QueryDevice(FDeviceID, PWaveFormat())) Error(DeviceCallError("WaveOutOpen", LoadResStr(txtCantPlayFormat)));
    if (!FWindow) FWindow = std::make_unique<THiddenWindow>([this](TMessage& m) { WindowProc(m); });
    FHandle = nullptr;
    FClosePending = false;
    TMMCustomSoundComponent::Opened();
    if (FCallBackMode == cmThread) StartThread();
    HWAVEOUT handle = nullptr;
    const MMRESULT result = waveOutOpen(&handle, DeviceNumber(FDeviceID), PWaveFormat(), &DeviceCallback,
                                        reinterpret_cast<uintptr_t>(this), CALLBACK_FUNCTION);
    if (result == MMSYSERR_NOERROR) FHandle = handle;
    Check(result, "WaveOutOpen");
    WaitWhile([this] { return !InState(wosOpen); }, kNotifyPauses);
    if (!InState(wosOpen)) Error(DeviceCallError("WaveOutOpen", LoadResStr(txtUnableToOpenDevice)));
    if (OnOpen) OnOpen(this);
  } catch (...) {
    RaiseOnError();
    SetState(StateBit(wosOpen));
    Close();
    SetState(StateBit(wosClose));
    throw;
  }
}

void TMMWaveOut::Start() {
  if (InState(wosClose)) Open();
  if (!InState(wosOpen) || InState(wosPlay)) return;
  try {
    FPausedSamples = 0;
    FLoopPosition = 0;
    FLoopsLeft = FLoopCount;
    {
      TCriticalSectionGuard guard(FLock);
      NextRun();
      FInHandler = 0;
      FStopPending = false;
      FResetting = false;
      FStopping = false;
      FNextIndex = 0;
      FQueuedCount = 0;
    }
    const bool busy = FShowHourGlass && static_cast<int64_t>(GetBufferSize()) * FNumBuffers > kHourGlassBytes;
    if (busy) SetBusyCursor(true);
    try {
      Check(waveOutPause(FHandle), "WaveOutPause");
      TMMCustomSoundComponent::Started();
      FMoreBuffers = true;
      int32_t used = 0;
      for (int32_t i = 0; i < FNumBuffers && FMoreBuffers; ++i) {
        if (FHeaders[i] == nullptr) {
          try {
            FHeaders[i] = AllocWaveHeader(GetBufferSize());
          } catch (const std::bad_alloc&) {
            Error(LoadResStr(txtAllocHeader));
          }
        }
        Check(waveOutPrepareHeader(FHandle, FHeaders[i], sizeof(TWaveHdr)), "WaveOutPrepareHeader");
        if (LoadBuffer(FHeaders[i]) <= 0) break;
        QueueBuffer(FHeaders[i]);
        FUsedCount = ++used;
      }
      FUsedCount = used;
      Include(wosPlay);
    } catch (...) {
      if (busy) SetBusyCursor(false);
      throw;
    }
    if (busy) SetBusyCursor(false);
    if (FUsedCount <= 0) {
      TMMCustomSoundComponent::Stopped();
      try {
        Error(DeviceCallError("WaveOutStart", LoadResStr(txtUnableToStart)));
      } catch (...) {
        Close();
        throw;
      }
    }
    if (!InState(wosPause)) Check(waveOutRestart(FHandle), "WaveOutRestart");
    if (OnStart) OnStart(this);
  } catch (...) {
    RaiseOnError();
    Include(wosPlay);
    Close();
    SetState(StateBit(wosClose));
    throw;
  }
}

void TMMWaveOut::Stop() {
  if (!InState(wosPlay) && !InState(wosPause)) return;
  Guarded([this] {
    {
      TCriticalSectionGuard guard(FLock);
      FStopping = true;
      FResetting = true;
      NextRun();
    }
    // A refill on another thread is let finish, so the stop completes here and the caller finds
    // the device stopped (and free to close or start again) when Stop returns. Only a Stop from
    // inside a refill is left to that refill's end.
    if (!OnHandlerThread()) WaitForHandlers();
    Check(waveOutReset(FHandle), "WaveOutReset");
    StopStep();
  });
}

void TMMWaveOut::StopStep() {
  if (!InState(wosPlay) && !InState(wosPause)) return;
  {
    TCriticalSectionGuard guard(FLock);
    if (FInHandler > 0) {
      FStopPending = true;
      return;
    }
  }
  Exclude(wosPlay);
  Exclude(wosPause);
  WaitWhile([this] { return FQueuedCount > 0; }, kNotifyPauses);
  TMMCustomSoundComponent::Stopped();
  for (PMMWaveHdr header : FHeaders) {
    if (header == nullptr || !(header->dwFlags & WHDR_PREPARED)) continue;
    for (int i = 0; i < kUnprepareRetries && !(header->dwFlags & WHDR_DONE); ++i) std::this_thread::yield();
    header->dwFlags |= WHDR_DONE;
    Check(waveOutUnprepareHeader(FHandle, header, sizeof(TWaveHdr)), "WaveOutUnprepareHeader");
  }
  FreeBuffers();
  FUsedCount = 0;
  FQueuedCount = 0;
  FNextIndex = 0;
  FStopPending = false;
  if (OnStop && !IsDestroying()) OnStop(this);
  if (FClosePending) Close();
}

void TMMWaveOut::Close() {
  if (InState(wosClose) || (FClosing && !FClosePending)) return;
  try {
    FClosing = true;
    try {
      if (InState(wosPlay) || InState(wosPause)) Stop();
    } catch (...) {
      // Reported by Stop; the device is closed all the same.
    }
    if (FStopPending) {
      FClosePending = true;
      return;
    }
    FClosePending = false;
    const std::string failure = CloseDevice();
    TMMCustomSoundComponent::Closed();
    if (FCallBackMode == cmThread) EndThread();
    ClosedStep();
    if (!failure.empty()) Error(failure);
  } catch (...) {
    FClosing = false;
  }
}

// A device that fails to close is gone all the same (the device layer forgets its handle), so
// the component never keeps the handle or its worker: it ends closed and reports the failure.
std::string TMMWaveOut::CloseDevice() {
  if (FHandle == nullptr) {
    SetState(StateBit(wosClose));
    return "";
  }
  MMRESULT result = waveOutClose(FHandle);
  if (result == WAVERR_STILLPLAYING) {
    // Buffers left queued by a stop that failed half-way go back first.
    waveOutReset(FHandle);
    result = waveOutClose(FHandle);
  }
  FLastError = static_cast<int32_t>(result);
  std::string failure;
  if (result != MMSYSERR_NOERROR) {
    failure = DeviceCallError("WaveOutClose", DeviceText(result));
  } else {
    WaitWhile([this] { return !InState(wosClose); }, kNotifyPauses);
    if (!InState(wosClose)) failure = DeviceCallError("WaveOutClose", LoadResStr(txtUnableToCloseDevice));
  }
  SetState(StateBit(wosClose));
  return failure;
}

void TMMWaveOut::ClosedStep() {
  FHandle = nullptr;
  FClosing = false;
  if (OnClose && !IsDestroying()) OnClose(this);
}

void TMMWaveOut::Pause() {
  if (InState(wosClose)) Open();
  if (!InState(wosOpen) && !InState(wosPlay)) return;
  if (InState(wosPause)) return;
  Guarded([this] {
    if (InState(wosPlay)) {
      TCriticalSectionGuard guard(FLock);
      Check(waveOutPause(FHandle), "WaveOutPause");
      Include(wosPause);
      if (HasSoundInput()) {
        // A live input cannot wait: what is queued is dropped and playing resumes with new data.
        FPausedSamples += DeviceSamplePosition();
        FResetting = true;
        Check(waveOutReset(FHandle), "WaveOutReset");
        FNextIndex = 0;
        FQueuedCount = 0;
      }
    }
    Include(wosPause);
    TMMCustomSoundComponent::Paused();
    if (OnPause) OnPause(this);
  });
}

void TMMWaveOut::Restart() {
  if (!InState(wosPlay) || !InState(wosPause)) return;
  Guarded([this] {
    FResetting = false;
    Check(waveOutRestart(FHandle), "WaveOutRestart");
    Exclude(wosPause);
    TMMCustomSoundComponent::Restarted();
    if (OnRestart) OnRestart(this);
  });
}

void TMMWaveOut::Reset() {
  if ((!InState(wosPlay) && !InState(wosPause)) || FResetting) return;
  Guarded([this] {
    FResetting = true;
    Check(waveOutPause(FHandle), "WaveOutPause");
    if (FCallBackMode == cmThread && FMailbox) {
      FMailbox->SetFlush();
      WaitWhile([this] { return FMailbox->FlushSet(); }, kNotifyPauses);
    } else if (FWindow) {
      RemovePendingMessages(FWindow->Handle(), WOM_DONE, WOM_DONE);
    }
    // A refill that was already running must be out of the buffers before they are reloaded.
    if (!OnHandlerThread()) WaitForHandlers();
    Check(waveOutReset(FHandle), "WaveOutReset");
    WaitWhile([this] { return FResetting.load(); }, kResetPauses);
    Check(waveOutRestart(FHandle), "WaveOutRestart");
    Check(waveOutPause(FHandle), "WaveOutPause");
    FNextIndex = 0;
    FQueuedCount = 0;
    FPausedSamples = 0;
    FLoopPosition = 0;
    TMMCustomSoundComponent::Reseting();
    FMoreBuffers = true;
    int32_t i = 0;
    while (i < FNumBuffers && FMoreBuffers && FHeaders[i] != nullptr && LoadBuffer(FHeaders[i]) > 0) {
      QueueBuffer(FHeaders[i]);
      ++i;
    }
    FUsedCount = i;
    FResetting = false;
    if (!InState(wosPause)) Check(waveOutRestart(FHandle), "WaveOutRestart");
    if (FUsedCount == 0) Stop();
  });
}

// ---- position ----

int32_t TMMWaveOut::DeviceSamplePosition() {
  TMMTime time{TIME_SAMPLES, 0};
  Check(waveOutGetPosition(FHandle, &time, sizeof(time)), "WaveOutGetPosition");
  if (time.wType == TIME_SAMPLES) return static_cast<int32_t>(time.Value);
  time.wType = TIME_BYTES;
  Check(waveOutGetPosition(FHandle, &time, sizeof(time)), "WaveOutGetPosition");
  return wioBytesToSamples(PWaveFormat(), static_cast<int32_t>(time.Value));
}

int32_t TMMWaveOut::Position() {
  if (InState(wosClose) || PWaveFormat() == nullptr || FClosing || FHandle == nullptr) return 0;
  const int32_t samples = DeviceSamplePosition() + FPausedSamples - FLoopPosition;
  switch (FTimeFormat) {
    case tfMillisecond: return wioSamplesToTime(PWaveFormat(), samples);
    case tfByte: return wioSamplesToBytes(PWaveFormat(), samples);
    case tfSample: return samples;
  }
  return samples;
}
