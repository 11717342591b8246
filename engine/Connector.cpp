/*
 * Feeds display controls from the audio that passes through the chain. Each arriving buffer is
 * copied, or converted to PCM, under FLock, and ProcessSpectrums then hands out slices of it to
 * the attached displays. All connectors share one hidden window whose CM_LOOP message keeps
 * re-posting itself, so that auto-triggering connectors are processed again and again on the main
 * thread. CM_START and CM_TRIGGER carry a connector pointer that is checked against the live list
 * before use. While playback is paused, a multimedia timer keeps restarting the slicing over
 * silence.
 */
#include "engine/Connector.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/Errors.h"
#include "engine/LibraryTexts.h"
#include "engine/ValueHelpers.h"
#include "platform/mmtimer/MMTimer.h"
#include "platform/msgloop/MessageQueue.h"

namespace {

// WParam carries the connector for CM_START and CM_TRIGGER; CM_LOOP ignores it.
constexpr uint32_t CM_START = 0xB1F5;
constexpr uint32_t CM_TRIGGER = 0xB1F6;
constexpr uint32_t CM_LOOP = 0xB1F7;
// Upper bound of Speed; Loop pumps kMaxSpeed + 1 - MaxSpeed times per pass, so Speed 5000 pumps
// once and Speed 1 pumps 5000 times.
constexpr int32_t kMaxSpeed = 5000;

// Microseconds on the monotonic high-resolution clock.
int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The state all connectors share: the live list, the hidden window that runs the real-time
// loop, and the loop's bookkeeping. Touched on the main thread, except the list, which the
// handlers consult to drop messages for connectors that are gone.
struct TConnectorLoop {
  std::recursive_mutex Lock;
  // Only Join and Leave change the list, both under Lock.
  std::vector<TMMConnector*> Connectors;
  std::unique_ptr<THiddenWindow> Window;
  int32_t MaxSpeed = 1;
  // Counts connectors that started triggering with AutoTrigger set.
  int32_t Registered = 0;
  // True while a CM_LOOP is queued, so Register never starts a second loop.
  bool LoopPosted = false;
  bool EnterIdleMode = false;
  bool IdleHook = false;
  std::function<void(const std::exception&)> OnError;

  static TConnectorLoop& Instance() {
    static TConnectorLoop loop;
    return loop;
  }

  HWND Handle() {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    return Window ? Window->Handle() : 0;
  }

  bool IsLive(TMMConnector* Connector) {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    return std::find(Connectors.begin(), Connectors.end(), Connector) != Connectors.end();
  }

  void Join(TMMConnector* Connector) {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    // The first connector to join creates the window, and its handler routes every message into
    // Handle.
    if (Connectors.empty()) Window = std::make_unique<THiddenWindow>([](TMessage& m) { Instance().Handle(m); });
    Connectors.push_back(Connector);
    RecomputeMaxSpeed();
  }

  void Leave(TMMConnector* Connector) {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    Connectors.erase(std::remove(Connectors.begin(), Connectors.end(), Connector), Connectors.end());
    // The last connector to leave drops the window and resets the loop state, so the next first
    // Register posts a fresh loop.
    if (Connectors.empty()) {
      Window.reset();
      LoopPosted = false;
      Registered = 0;
    }
    RecomputeMaxSpeed();
  }

  void RecomputeMaxSpeed() {
    MaxSpeed = 1;
    // Callers must hold Lock; 1 is the floor even with no connectors.
    for (TMMConnector* c : Connectors) MaxSpeed = Max(MaxSpeed, c->Speed());
  }

  void Register() {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    ++Registered;
    // One loop serves every connector; a second would double the pace.
    if (!LoopPosted && PostMessage(Handle(), CM_LOOP)) LoopPosted = true;
  }

  void Unregister() {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    // Never goes below zero, even on an unbalanced call.
    if (Registered > 0) --Registered;
    if (Registered == 0) IdleHook = false;
  }

  void InstallIdleHook(const TMMConnector* Connector) {
    if (Connector->AutoTrigger() && EnterIdleMode && !IdleHook) IdleHook = true;
  }

  void Handle(TMessage& Message) {
    try {
      Dispatch(Message);
    } catch (const std::exception& e) {
      if (OnError)
        OnError(e);
      else
        std::fprintf(stderr, "%s\n", e.what());
    }
  }

  void Dispatch(TMessage& Message) {
    // Dereferenced only after IsLive, because a connector may be destroyed after it posts its
    // message.
    auto* connector = reinterpret_cast<TMMConnector*>(Message.WParam);
    switch (Message.Msg) {
      case CM_START:
        if (IsLive(connector)) Start(connector);
        break;
      case CM_TRIGGER:
        if (IsLive(connector)) TriggerPass(connector);
        break;
      case CM_LOOP:
        Loop();
        break;
    }
  }

  void Start(TMMConnector* c) {
    // A connector that stopped, or lost its input, after posting is skipped.
    if (c->Input() == nullptr || !c->FActive) return;
    c->FPendingTriggers = 0;
    c->FTriggering = true;
    // Only auto-trigger connectors join the loop; StopTriggering unregisters by the same rule,
    // which keeps Registered balanced.
    if (c->FAutoTrigger) Register();
  }

  // A trigger posted from another thread in immediate mode must run too, so the pass decides
  // by the same rule Trigger accepted it by, not by registration with the loop alone.
  void TriggerPass(TMMConnector* c) {
    if (c->Input() != nullptr && c->FEnabled) c->ProcessData();
    // Decremented in every case, so Trigger can post again.
    --c->FPendingTriggers;
  }

  void Loop() {
    // Pumping other messages first paces the loop: MaxSpeed 4000 pumps 1001 times before a pass,
    // MaxSpeed 5000 only once.
    for (int32_t i = 0; i < kMaxSpeed + 1 - MaxSpeed; ++i) PumpMessages();
    std::vector<TMMConnector*> connectors;
    {
      std::lock_guard<std::recursive_mutex> guard(Lock);
      if (Registered <= 0 || Connectors.empty()) {
        // Clearing the flag without reposting ends the loop; a later Register starts it again.
        LoopPosted = false;
        return;
      }
      // A snapshot, because a pass, or the OnTrigger handler, can destroy connectors; IsLive
      // rechecks each one.
      connectors = Connectors;
    }
    for (TMMConnector* c : connectors)
      if (IsLive(c) && c->FAutoTrigger && c->FEnabled && c->FTriggering) c->ProcessData();
    SleepMs(1);
    if (EnterIdleMode) WaitAndPumpMessages(1);
    std::lock_guard<std::recursive_mutex> guard(Lock);
    // The flag follows the post's result, so if the post fails a later Register can post again.
    LoopPosted = PostMessage(Handle(), CM_LOOP);
  }
};

// ---- life cycle ----

// The pacing gate and the pause timer want the system timer at its finest while we exist.
TMMConnector::TMMConnector(TComponent* AOwner) : TMMDSPComponent(AOwner) {
  // Paired with timeEndPeriod in the destructor.
  timeBeginPeriod(1);
  TConnectorLoop::Instance().Join(this);
}

TMMConnector::~TMMConnector() {
  // Stopped runs while the object is still whole, ending triggering and the pause timer before
  // anything is freed.
  Destroying();
  Stopped();
  TConnectorLoop& loop = TConnectorLoop::Instance();
  // Displays are told to forget this connector, so none will call DisplayRemoved on it later.
  for (TMMDisplayFeed*& display : FSpectrum)
    if (display != nullptr) display->RemoveFeedWatcher(this);
  timeEndPeriod(1);
  // Only this connector's messages: the loop message serves the others too.
  loop.Leave(this);
}

int32_t TMMConnector::MaxSpeed() { return TConnectorLoop::Instance().MaxSpeed; }
bool TMMConnector::IdleHookInstalled() { return TConnectorLoop::Instance().IdleHook; }
void TMMConnector::SetErrorHandler(std::function<void(const std::exception&)> Handler) {
  TConnectorLoop::Instance().OnError = std::move(Handler);
}
bool TMMConnector::EnterIdle() const { return TConnectorLoop::Instance().EnterIdleMode; }
void TMMConnector::SetEnterIdle(bool Value) { TConnectorLoop::Instance().EnterIdleMode = Value; }

// ---- properties ----

void TMMConnector::SetSpeed(int32_t Value) {
  // For example, 0 becomes 1 and 9000 becomes 5000; the shared MaxSpeed is then recomputed under
  // the loop's lock.
  FSpeed = MinMax(Value, 1, kMaxSpeed);
  std::lock_guard<std::recursive_mutex> guard(TConnectorLoop::Instance().Lock);
  TConnectorLoop::Instance().RecomputeMaxSpeed();
}

void TMMConnector::SetRealTime(bool Value) {
  if (Value == FRealTime) return;
  // The mode decides how Started wires triggering, so it cannot change while open.
  if (IsOpen()) throw EMMConnectorError(LoadResStr(txtPropertyWhileOpen));
  FRealTime = Value;
}

void TMMConnector::StopTriggering() {
  if (!FTriggering) return;
  FTriggering = false;
  if (FAutoTrigger) TConnectorLoop::Instance().Unregister();
}

void TMMConnector::StartTriggering() {
  TConnectorLoop& loop = TConnectorLoop::Instance();
  // Asynchronous: FTriggering becomes true only when the main thread handles CM_START, and Start
  // rechecks FActive then.
  loop.InstallIdleHook(this);
  PostMessage(loop.Handle(), CM_START, reinterpret_cast<uintptr_t>(this));
}

void TMMConnector::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  // Immediate mode needs no loop, so re-enabling restarts triggering only when the connector is
  // active and real-time.
  if (!Value) {
    StopTriggering();
    ClearDisplays();
  } else if (FActive && FRealTime) {
    StartTriggering();
  }
}

void TMMConnector::SetAutoTrigger(bool Value) {
  if (Value == FAutoTrigger) return;
  if (!Value) {
    // StopTriggering runs while FAutoTrigger is still true, so it unregisters from the loop.
    StopTriggering();
    FAutoTrigger = false;
    return;
  }
  FAutoTrigger = true;
  if (FActive && FEnabled && FRealTime) StartTriggering();
}

TMMDisplayFeed* TMMConnector::Spectrum(int Slot) const {
  // Slots are numbered 1 to kSpectrumSlots; any other slot number gives null.
  return Slot >= 1 && Slot <= kSpectrumSlots ? FSpectrum[Slot - 1] : nullptr;
}

void TMMConnector::SetSpectrum(int Slot, TMMDisplayFeed* Value) {
  if (Slot < 1 || Slot > kSpectrumSlots) return;
  TCriticalSectionGuard guard(FLock);
  TMMDisplayFeed*& slot = FSpectrum[Slot - 1];
  // The old display stops watching this connector; a new display gets the current format at once
  // through SetWaveParams.
  if (slot != nullptr) slot->RemoveFeedWatcher(this);
  slot = Value;
  if (slot != nullptr) slot->AddFeedWatcher(this);
  FSpectrumNew = false;
  if (slot != nullptr) SetWaveParams();
}

void TMMConnector::DisplayRemoved(TMMDisplayFeed* Display) {
  TCriticalSectionGuard guard(FLock);
  for (TMMDisplayFeed*& slot : FSpectrum)
    if (slot == Display) slot = nullptr;
}

bool TMMConnector::HasSpectrum() const {
  return std::any_of(std::begin(FSpectrum), std::end(FSpectrum), [](TMMDisplayFeed* d) { return d != nullptr; });
}

void TMMConnector::ClearDisplays() {
  TCriticalSectionGuard guard(FLock);
  for (TMMDisplayFeed* display : FSpectrum)
    if (display != nullptr) display->ResetData();
}

// ---- format ----

void TMMConnector::SetPWaveFormat(PWaveFormatEx Format) {
  TMMDSPComponent::SetPWaveFormat(Format);
  SetWaveParams();
}

void TMMConnector::SetWaveParams() {
  if (FPWaveFormat == nullptr) return;
  const TWaveFormatEx* format = &FDisplayFormat;
  TWaveFormatEx suggested{};
  // While inactive, the format is worked out from the current input format, converted if possible;
  // while active, the one fixed by Started is kept.
  if (!FActive) {
    FIsPCM = FPWaveFormat->wFormatTag == WAVE_FORMAT_PCM;
    FConverting = false;
    format = FPWaveFormat;
    if (!FIsPCM && FAutoConvert && TPcmDisplayConversion::SuggestPCM(FPWaveFormat, suggested)) {
      FConverting = TPcmDisplayConversion::CanConvert(FPWaveFormat, &suggested);
      format = &suggested;
    }
  }
  // A format that is neither PCM nor convertible leaves the displays untouched.
  if (!FIsPCM && !FConverting) return;
  // Silence is the centre value 128 for unsigned 8-bit data and 0 otherwise.
  FSilence = format->wBitsPerSample == 8 ? 128 : 0;
  TWaveFormatEx record = *format;
  // Displays receive the plain format without extra bytes.
  record.cbSize = 0;
  TCriticalSectionGuard guard(FLock);
  for (TMMDisplayFeed* display : FSpectrum)
    if (display != nullptr) display->SetPCMFormat(&record);
}

// ---- chain notifications ----

void TMMConnector::Started() {
  TMMDSPComponent::Started();
  // FActive guards against a second start.
  if (IsDesigning() || FInput == nullptr || FPWaveFormat == nullptr || FActive) return;
  FDataPtr = FCopyPtr = nullptr;
  if (FPWaveFormat->wFormatTag == WAVE_FORMAT_PCM) {
    FIsPCM = true;
    FConverting = false;
    FDisplayFormat = *FPWaveFormat;
    FDisplayFormat.cbSize = 0;
    // For PCM the copy buffer is also what the displays read.
    FDataSize = GetBufferSize();
    FCopyBuffer.assign(static_cast<size_t>(Max(FDataSize, 0)), 0);
    FCopySize = FDataSize;
    FCopyPtr = FDataPtr = FCopyBuffer.data();
  } else {
    FIsPCM = false;
    FConverting = false;
    TWaveFormatEx pcm{};
    // For other formats the buffer is copied into the conversion's source and the displays read
    // its output; if conversion cannot begin, neither flag is set and the check below returns
    // without activating.
    if (FAutoConvert && TPcmDisplayConversion::SuggestPCM(FPWaveFormat, pcm) &&
        FConversion.Begin(FPWaveFormat, &pcm, GetBufferSize())) {
      FDisplayFormat = pcm;
      FConverting = true;
      FCopyPtr = FConversion.Source();
      FCopySize = GetBufferSize();
      FDataPtr = FConversion.Output();
      FDataSize = FConversion.OutputSize();
    }
  }
  FSpectrumNew = false;
  FSpectrumOffset = 0;
  FSpectrumCount = 0;
  FDataBytes = 0;
  if ((!FIsPCM && !FConverting) || FDataPtr == nullptr || FDataSize <= 0) return;
  {
    std::lock_guard<std::recursive_mutex> guard(TConnectorLoop::Instance().Lock);
    TConnectorLoop::Instance().RecomputeMaxSpeed();
  }
  FActive = true;
  SetWaveParams();
  // Only real-time mode uses the loop; immediate mode refreshes from NewBuffer.
  if (FEnabled && FRealTime) StartTriggering();
}

void TMMConnector::FillSilence() {
  TCriticalSectionGuard guard(FLock);
  // Displays read silence while paused or reset.
  if (FDataPtr != nullptr) std::memset(FDataPtr, FSilence, static_cast<size_t>(FDataSize));
}

void TMMConnector::Paused() {
  TMMDSPComponent::Paused();
  // The FPaused check keeps a second pause from starting a second timer.
  if (!FActive || FPaused) return;
  FPaused = true;
  FillSilence();
  if (FRealTime) StartPauseTimer();
}

void TMMConnector::Restarted() {
  TMMDSPComponent::Restarted();
  if (!FPaused) return;
  FPaused = false;
  if (FRealTime) StopPauseTimer();
}

void TMMConnector::Reseting() {
  TMMDSPComponent::Reseting();
  if (FActive) FillSilence();
}

void TMMConnector::Stopped() {
  if (FActive) {
    FActive = false;
    StopTriggering();
    FPaused = false;
    // Outside FLock, because the timer's callback takes that lock.
    StopPauseTimer();
    {
      TCriticalSectionGuard guard(FLock);
      // The buffers are released under FLock, so NewBuffer and ProcessData, which recheck FDataPtr
      // under the same lock, see null.
      FConversion.End();
      FConverting = false;
      FDataPtr = FCopyPtr = nullptr;
      FCopyBuffer.clear();
      FCopyBuffer.shrink_to_fit();
      FSpectrumNew = false;
    }
    if (FRefreshOnStop) ClearDisplays();
  }
  // The base call runs whether or not the connector was active.
  TMMDSPComponent::Stopped();
}

// ---- data ----

void TMMConnector::BufferReady(PWaveHdr lpWaveHdr) {
  PWaveHdr data = lpWaveHdr;
  // With Synchronize on, a header that carries a next header is shown through that next header
  // instead.
  if (FSynchronize && lpWaveHdr != nullptr && AsMMWaveHdr(lpWaveHdr)->lpNextHdr != nullptr)
    data = AsMMWaveHdr(lpWaveHdr)->lpNextHdr;
  NewBuffer(data);
  TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMConnector::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  // The input fills the buffer inside the base call, so it is copied afterwards.
  TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
  NewBuffer(lpWaveHdr);
}

void TMMConnector::NewBuffer(PWaveHdr Header) {
  if (FInput == nullptr || !FEnabled || FPaused || (!FIsPCM && !FConverting) || Header == nullptr) return;
  {
    TCriticalSectionGuard guard(FLock);
    FArrivalTime = NowMicroseconds();
    if (FDataPtr == nullptr) return;
    // The smallest of recorded bytes, buffer size and copy size: 8192 recorded with a 4096-byte
    // buffer copies 4096.
    FDataBytes = Min(Min(static_cast<int32_t>(Header->dwBytesRecorded), GetBufferSize()), FCopySize);
    if (FDataBytes <= 0) return;
    std::memcpy(FCopyPtr, Header->lpData, static_cast<size_t>(FDataBytes));
    // The conversion returns the number of output bytes; zero or less leaves nothing to show.
    if (FConverting) FDataBytes = FConversion.Convert(FDataBytes);
    if (FDataBytes <= 0) return;
    if (HasSpectrum()) {
      FSpectrumNew = true;
      // New data restarts slicing from its start.
      FSpectrumOffset = 0;
    }
  }
  // In immediate mode the refresh happens in the delivering thread, after FLock is released, since
  // ProcessData takes the lock itself.
  if (!FRealTime && FAutoTrigger) ProcessData();
}

int32_t TMMConnector::SpectrumSliceSize() const {
  int32_t size = 0;
  for (TMMDisplayFeed* display : FSpectrum)
    if (display != nullptr) size = Max(size, display->RefreshSize());
  return size;
}

void TMMConnector::ProcessSpectrums() {
  if (!FSpectrumNew) return;
  const int32_t slice = SpectrumSliceSize();
  if (slice <= 0) {
    FSpectrumNew = false;
    return;
  }
  if (FSynchronize && FDisplayFormat.nAvgBytesPerSec > 0) {
    // A slice is due once its offset in time has passed since arrival: offset 4410 at 44100 bytes
    // per second is due 100000 microseconds after the buffer arrived.
    const int64_t due = int64_t(FSpectrumOffset) * 1000000 / FDisplayFormat.nAvgBytesPerSec;
    if (due > NowMicroseconds() - FArrivalTime) return;
  }
  const int32_t offset = FSpectrumOffset;
  FSpectrumOffset += slice;
  // The offset moves on before the fit is checked: with 4096 bytes and 1024-byte slices, offsets
  // 0, 1024, 2048 and 3072 are sent, and the next pass ends the buffer.
  if (offset + slice > FDataBytes) {
    FSpectrumNew = false;
    return;
  }
  for (TMMDisplayFeed* display : FSpectrum)
    if (display != nullptr) display->RefreshPCMData(FDataPtr + offset, slice);
  ++FSpectrumCount;
}

void TMMConnector::ProcessData() {
  // Runs while triggering, or in immediate mode while active; OnTrigger is called before FLock is
  // taken.
  if (!FEnabled || !(FTriggering || (!FRealTime && FActive)) || FDataPtr == nullptr) return;
  if (OnTrigger) OnTrigger(this);
  TCriticalSectionGuard guard(FLock);
  // Rechecked under the lock, because Stopped can clear the pointer between the first check and
  // here.
  if (FDataPtr == nullptr) return;
  ProcessSpectrums();
}

void TMMConnector::Trigger() {
  // Ignored under AutoTrigger or while a posted trigger is still pending, so at most one is
  // queued.
  if (!FEnabled || !(FTriggering || (!FRealTime && FActive)) || FAutoTrigger || FPendingTriggers > 0) return;
  if (IsMainThread()) {
    ProcessData();
    return;
  }
  ++FPendingTriggers;
  PostMessage(TConnectorLoop::Instance().Handle(), CM_TRIGGER, reinterpret_cast<uintptr_t>(this));
}

// ---- pause timer ----

void TMMConnector::StartPauseTimer() {
  if (FTimerID != 0) return;
  // The period is the buffer's duration from wioBytesToTime, used as milliseconds, and never less
  // than 1.
  const int32_t period = Max(wioBytesToTime(FPWaveFormat, GetBufferSize()), 1);
  FTimerID = timeSetEvent(
      static_cast<uint32_t>(period), 0,
      [](uint32_t, uint32_t, uintptr_t User, uintptr_t, uintptr_t) {
        reinterpret_cast<TMMConnector*>(User)->PauseTimerTick();
      },
      reinterpret_cast<uintptr_t>(this), TIME_PERIODIC);
  if (FTimerID == 0) throw EOutOfResources("Not enough timers available");
}

// Not under FLock: the timer's callback takes it, and the kill waits for a running callback.
void TMMConnector::StopPauseTimer() {
  if (FTimerID == 0) return;
  timeKillEvent(FTimerID);
  FTimerID = 0;
}

// Keeps the displays fed while nothing plays: the current data is silence by now.
void TMMConnector::PauseTimerTick() {
  // Each tick replays the silence-filled data with a new arrival time, so synchronized pacing
  // slices it again.
  if (!FPaused) return;
  TCriticalSectionGuard guard(FLock);
  FArrivalTime = NowMicroseconds();
  if (HasSpectrum()) {
    FSpectrumNew = true;
    FSpectrumOffset = 0;
  }
}
