#pragma once
// The chain component that scales PCM by a master volume and a left/right balance.
#include <atomic>
#include <cstdint>

#include "engine/DSPComponent.h"

class TMMVolume : public TMMDSPComponent {
 public:
  explicit TMMVolume(TComponent* AOwner = nullptr);

  bool Enabled() const { return FEnabled.load(std::memory_order_relaxed); }
  void SetEnabled(bool Value) { FEnabled.store(Value, std::memory_order_relaxed); }
  // 16384 = unity, linear.
  int32_t Volume() const { return FVolume; }
  void SetVolume(int32_t Value) { SetVolumeValues(0, Value); }
  // -16384 full left, 0 centre, +16384 full right.
  int32_t Panning() const { return FPanning; }
  void SetPanning(int32_t Value) { SetVolumeValues(1, Value); }
  // Index 0 = Volume, 1 = Panning; any other index only recomputes the gains.
  void SetVolumeValues(int32_t Index, int32_t Value);
  int32_t LeftGain() const { return FLeftGain.load(std::memory_order_relaxed); }
  int32_t RightGain() const { return FRightGain.load(std::memory_order_relaxed); }

  void SetPWaveFormat(PWaveFormatEx Format) override;
  void Opened() override;
  void Closed() override;
  void BufferReady(PWaveHdr lpWaveHdr) override;
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

 protected:
  void Process(void* Data, int32_t Length);

 private:
  // Written by the user-interface thread, read by the audio thread once per buffer; each is
  // one 32-bit value, so no lock is needed.
  std::atomic<bool> FEnabled{true};
  int32_t FVolume = 16384;
  int32_t FPanning = 0;
  std::atomic<int32_t> FLeftGain{16384};
  std::atomic<int32_t> FRightGain{16384};
  bool FVolumeOpen = false;
};
