#pragma once
// The chain component that applies the bands' gain curve to 16-bit PCM through an FFT filter.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/EQFilterList.h"
#include "dsp/FFTFilter.h"
#include "dsp/FFTWindow.h"
#include "engine/Component.h"
#include "engine/DSPComponent.h"
// READ_SIZE and WRITE_SIZE: the queue sizes of the reading and writing components.
#include "engine/RingBuffer.h"
#include "platform/sync/Sync.h"

class TMMSpectrumTarget;


class TMMEqualizer : public TMMDSPComponent {
 public:
  explicit TMMEqualizer(TComponent* AOwner = nullptr);
  ~TMMEqualizer() override;

  TNotifyEvent OnChange;
  TNotifyEvent OnPcmOverflow;

  bool Enabled() const { return FEnabled.load(std::memory_order_relaxed); }
  void SetEnabled(bool Value);
  int32_t SampleRate() const { return FSampleRate; }
  void SetSampleRate(int32_t Value);
  int32_t FFTLength() const { return FFFTLength; }
  void SetFFTLen(int32_t Value);
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& Value) { FDescription = Value; }
  TMMEQFilterList& Filters() { return FFilters; }
  void SetFilters(const TMMEQFilterList* Value) { FFilters.Assign(Value); }
  TMMChannel Channel() const { return FChannel.load(std::memory_order_relaxed); }
  void SetChannel(TMMChannel Value) { FChannel.store(Value, std::memory_order_relaxed); }
  TMMFFTWindow Window() const { return FWindow; }
  void SetWindow(TMMFFTWindow Value);
  TMMSpectrumTarget* Spectrum() const { return FSpectrum; }
  void SetSpectrum(TMMSpectrumTarget* Value);

  // The stored form of the band list ("ObjectContainer"): description, FFT length, bands.
  std::vector<uint8_t> WriteFilters() const;
  // Replaces the bands and sets Description and FFTLength; a stream that cannot be read
  // raises EMMStreamError and changes nothing.
  void ReadFilters(const std::vector<uint8_t>& Data);

  void Assign(const TMMEqualizer& Source);
  // Re-applies the flat response and every enabled band to the live filter.
  void Update();

  void SetPWaveFormat(PWaveFormatEx Format) override;
  void Opened() override;
  void Closed() override;
  void Started() override;
  void BufferReady(PWaveHdr lpWaveHdr) override;
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

 protected:
  void Process(void* Data, int32_t Length);
  void Change();
  void PcmOverflow();

 private:
  void Open();
  bool AppendTail(PWaveHdr Header);
  void FilterChanged(TMMEQFilter* Band);
  void FiltersChanged();
  void ApplyBands(PFFTFilter Filter) const;
  void ReleaseLiveFilter();
  void RebuildPreview();
  void ReleasePreview();
  void UnlinkSpectrum();
  void FeedPreview();

  std::atomic<bool> FEnabled{true};
  int32_t FSampleRate = 4000;
  int32_t FFFTLength = 256;
  std::string FDescription = "Untitled";
  TMMEQFilterList FFilters;
  std::atomic<TMMChannel> FChannel{chBoth};
  TMMFFTWindow FWindow = fwHamming;
  TMMSpectrumTarget* FSpectrum = nullptr;
  std::atomic<bool> FEqOpen{false};
  PFFTFilter FFilter = nullptr;
  PFFTFilter FPreviewFilter = nullptr;
  int32_t FWorkSize = 0;
  // Held by the audio thread while it filters and by the user-interface thread while it
  // replaces or releases the live filter, so a filter is never freed under a running block.
  TCriticalSection FFilterLock;
  // The filter holds the last N/4 frames it was given (under FFilterLock).
  bool FHoldsTail = false;
  // The input has ended and the filter's tail is to follow in the next buffer (audio thread).
  bool FTailDue = false;
};
