/*
 * Applies a master volume and a left/right balance to PCM buffers in the chain, on both the
 * recording and the playback path. Each setter recomputes the two gains through CalcVolume and
 * stores them atomically for the audio thread. The buffer hooks scale data only while the
 * component is enabled and the format seen at open was valid PCM.
 */
#include "dsp/Volume.h"

#include "dsp/PcmVolume.h"
#include "engine/Errors.h"
#include "engine/LibraryTexts.h"

TMMVolume::TMMVolume(TComponent* AOwner) : TMMDSPComponent(AOwner) {}

void TMMVolume::SetVolumeValues(int32_t Index, int32_t Value) {
  if (Index == 0) {
    if (Value == FVolume) return;
    FVolume = Value;
  } else if (Index == 1) {
    if (Value == FPanning) return;
    FPanning = Value;
  }
  // At Panning 0 neither channel is attenuated, so both gains follow Volume alone.
  int32_t left = 0, right = 0;
  CalcVolume(kUnityGain, FVolume, FPanning, left, right);
  FLeftGain.store(left, std::memory_order_relaxed);
  FRightGain.store(right, std::memory_order_relaxed);
}

void TMMVolume::SetPWaveFormat(PWaveFormatEx Format) {
  // A null format is let through so the link can be cleared; IsDesigning is false at run time, so
  // any other invalid format throws.
  if (Format != nullptr && !IsDesigning() && !pcmIsValidFormat(Format))
    throw EMMVolumeError(LoadResStr(txtInvalidWaveFormat));
  TMMDSPComponent::SetPWaveFormat(Format);
}

void TMMVolume::Opened() {
  // A non-PCM format leaves FVolumeOpen false, so the buffer hooks pass the data on unscaled.
  if (pcmIsValidFormat(PWaveFormat())) FVolumeOpen = true;
  TMMDSPComponent::Opened();
}

void TMMVolume::Closed() {
  FVolumeOpen = false;
  TMMDSPComponent::Closed();
}

void TMMVolume::Process(void* Data, int32_t Length) {
  pcmVolume(PWaveFormat(), Data, Length, LeftGain(), RightGain());
}

void TMMVolume::BufferReady(PWaveHdr lpWaveHdr) {
  // Recorded data is scaled before it moves downstream.
  if (Enabled() && FVolumeOpen) Process(lpWaveHdr->lpData, static_cast<int32_t>(lpWaveHdr->dwBytesRecorded));
  TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMVolume::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
  // On playback the input fills the buffer inside the base call, so scaling has to come after it.
  if (Enabled() && FVolumeOpen) Process(lpWaveHdr->lpData, static_cast<int32_t>(lpWaveHdr->dwBytesRecorded));
}
