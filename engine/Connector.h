#pragma once
// A chain component that turns the audio passing through it into refreshes of display
// controls: it keeps a copy of the latest buffer and hands each attached display slices of
// the size the display asks for. Immediate mode refreshes in the delivering thread, once per
// buffer; real-time mode hands the slices out from a message loop on the main thread, paced
// so that a slice shows when its audio is heard.
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "engine/DSPComponent.h"
#include "engine/DisplayFeed.h"
#include "engine/PcmDisplayConversion.h"
#include "platform/sync/Sync.h"

class TMMConnector : public TMMDSPComponent, private TMMDisplayFeedWatcher {
 public:
  static constexpr int kSpectrumSlots = 4;

  explicit TMMConnector(TComponent* AOwner = nullptr);
  ~TMMConnector() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool AutoConvert() const { return FAutoConvert; }
  void SetAutoConvert(bool Value) { FAutoConvert = Value; }
  bool AutoTrigger() const { return FAutoTrigger; }
  void SetAutoTrigger(bool Value);
  bool Synchronize() const { return FSynchronize; }
  void SetSynchronize(bool Value) { FSynchronize = Value; }
  int32_t Speed() const { return FSpeed; }
  void SetSpeed(int32_t Value);
  bool RefreshOnStop() const { return FRefreshOnStop; }
  void SetRefreshOnStop(bool Value) { FRefreshOnStop = Value; }
  bool RealTime() const { return FRealTime; }
  void SetRealTime(bool Value);
  // One switch shared by every connector.
  bool EnterIdle() const;
  void SetEnterIdle(bool Value);

  // Slots 1 ... 4.
  TMMDisplayFeed* Spectrum(int Slot) const;
  void SetSpectrum(int Slot, TMMDisplayFeed* Value);
  void SetSpectrum1(TMMDisplayFeed* Value) { SetSpectrum(1, Value); }
  TMMDisplayFeed* Spectrum1() const { return Spectrum(1); }

  TNotifyEvent OnTrigger;

  // One processing pass on request (when AutoTrigger is off).
  virtual void Trigger();

  void SetPWaveFormat(PWaveFormatEx Format) override;
  void Started() override;
  void Paused() override;
  void Restarted() override;
  void Stopped() override;
  void Reseting() override;
  void BufferReady(PWaveHdr lpWaveHdr) override;
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

  bool Active() const { return FActive; }
  bool Triggering() const { return FTriggering; }
  // Slices handed to the spectrum group so far.
  int32_t SpectrumRefreshes() const { return FSpectrumCount; }

  // The largest Speed of all connectors.
  static int32_t MaxSpeed();
  // Whether the application is kept from sleeping between messages for the real-time loop.
  static bool IdleHookInstalled();
  // Where errors raised inside the real-time loop's handlers go (the application's error
  // display); by default they are written to standard error.
  static void SetErrorHandler(std::function<void(const std::exception&)> Handler);

 protected:
  // One pass over the display groups.
  void ProcessData();

 private:
  friend struct TConnectorLoop;

  void DisplayRemoved(TMMDisplayFeed* Display) override;
  void SetWaveParams();
  void NewBuffer(PWaveHdr Header);
  void FillSilence();
  void ClearDisplays();
  void StopTriggering();
  void StartTriggering();
  bool HasSpectrum() const;
  int32_t SpectrumSliceSize() const;
  void ProcessSpectrums();
  void StartPauseTimer();
  void StopPauseTimer();
  void PauseTimerTick();

  bool FEnabled = true;
  bool FAutoConvert = true;
  bool FAutoTrigger = true;
  bool FSynchronize = true;
  int32_t FSpeed = 5000;
  bool FRefreshOnStop = true;
  bool FRealTime = true;
  TMMDisplayFeed* FSpectrum[kSpectrumSlots] = {};

  TCriticalSection FLock;
  uint32_t FTimerID = 0;
  std::atomic<bool> FActive{false};
  std::atomic<bool> FTriggering{false};
  std::atomic<bool> FPaused{false};
  TWaveFormatEx FDisplayFormat{};
  int32_t FDataSize = 0;
  int32_t FDataBytes = 0;
  std::vector<uint8_t> FCopyBuffer;
  uint8_t* FCopyPtr = nullptr;  // where each buffer is copied to
  uint8_t* FDataPtr = nullptr;  // what the displays read: the copy, or the conversion's output
  int32_t FCopySize = 0;
  TPcmDisplayConversion FConversion;
  bool FIsPCM = false;
  bool FConverting = false;
  std::atomic<int32_t> FPendingTriggers{0};
  uint8_t FSilence = 0;
  bool FSpectrumNew = false;
  int32_t FSpectrumOffset = 0;
  std::atomic<int32_t> FSpectrumCount{0};
  int64_t FArrivalTime = 0;
};
