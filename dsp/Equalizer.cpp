/*
 * Drives an FFT filter from a band list for the audio chain, plus a second filter that draws the
 * response on a linked display. Open builds the live filter from the wave format, the FFT length
 * and the largest queue or buffer size, then publishes it under FFilterLock. Process and
 * AppendTail on the audio thread filter through it under that same lock, while SetFFTLen,
 * SetEnabled and ReleaseLiveFilter replace, reset or free it. Band edits arrive through the list's
 * callbacks, re-set the live gains and pass through Change, which refills the preview and fires
 * OnChange.
 */
#include "dsp/Equalizer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dsp/EQStream.h"
#include "dsp/SpectrumTarget.h"
#include "engine/DSPThread.h"
#include "engine/Errors.h"
#include "engine/LibraryTexts.h"
#include "engine/ValueHelpers.h"

namespace {

// Work size handed to InitFFTFilter for the preview filter; the preview buffer holds
// kPreviewBufferBytes / 2 = 8193 samples, and FeedPreview never filters more bytes than it holds.
constexpr int32_t kPreviewWorkSize = 8192;
constexpr int32_t kPreviewBufferBytes = 16386;
// The preview's impulse: loud enough to read the response, with headroom for +16 dB.
constexpr int16_t kPreviewImpulse = 21500;

// Largest power of two not above Value, and 1 for anything below 2: for 1000, p climbs while p <=
// 500, so it stops at 512.
int32_t RoundDownToPowerOfTwo(int32_t Value) {
  int32_t p = 1;
  while (p <= Value / 2) p *= 2;
  return p;
}

}  // namespace

// A change to one band goes to FilterChanged; a change to the list as a whole goes to
// FiltersChanged.
TMMEqualizer::TMMEqualizer(TComponent* AOwner) : TMMDSPComponent(AOwner) {
  FFilters.OnFilterChanged = [this](TMMEQFilter* Band) { FilterChanged(Band); };
  FFilters.OnListChanged = [this] { FiltersChanged(); };
}

// The display link and the live filter go first, and the list callbacks, which capture this, are
// cleared before the list member itself is destroyed.
TMMEqualizer::~TMMEqualizer() {
  Destroying();
  UnlinkSpectrum();
  ReleaseLiveFilter();
  FFilters.OnFilterChanged = nullptr;
  FFilters.OnListChanged = nullptr;
}

void TMMEqualizer::SetEnabled(bool Value) {
  if (Value == Enabled()) return;
  FEnabled.store(Value, std::memory_order_relaxed);
  // The reset waits for a running filtering call, so the next buffer starts from silence.
  TCriticalSectionGuard guard(FFilterLock);
  if (FEqOpen) ResetFFTFilter(FFilter);
  // The reset emptied the filter's queues, so there is no tail left to append.
  FHoldsTail = false;
}

void TMMEqualizer::SetSampleRate(int32_t Value) {
  if (Value == FSampleRate) return;
  // The rate is clamped to 4000 ... 100000, and only the preview is rebuilt; the live filter keeps
  // the rate of the format it was opened with.
  FSampleRate = MinMax(Value, 4000, 100000);
  RebuildPreview();
}

void TMMEqualizer::SetFFTLen(int32_t Value) {
  // Clamped, then rounded down: 1000 becomes 512, and 5000 becomes 4096.
  Value = RoundDownToPowerOfTwo(MinMax(Value, 8, 4096));
  if (Value == FFFTLength) return;
  FFFTLength = Value;
  RebuildPreview();
  if (!FEqOpen) return;
  {
    // The old filter is freed and the new one built under the lock, so Process never runs on a
    // freed filter; if the allocation fails, FFilter is left null and Process skips filtering.
    TCriticalSectionGuard guard(FFilterLock);
    DoneFFTFilter(FFilter);
    FFilter = InitFFTFilter(PWaveFormat(), FFFTLength, FWorkSize);
    if (FFilter == nullptr) {
      FEqOpen = false;
      throw std::bad_alloc();
    }
    SetFFTFilterWindow(FFilter, FWindow);
  }
  // A new filter starts at a flat 0 dB, so the bands have to be applied again.
  Update();
}

void TMMEqualizer::SetWindow(TMMFFTWindow Value) {
  if (Value == FWindow) return;
  FWindow = Value;
  if (FEqOpen) SetFFTFilterWindow(FFilter, FWindow);
  RebuildPreview();
}

void TMMEqualizer::SetPWaveFormat(PWaveFormatEx Format) {
  if (Format != nullptr && !IsDesigning()) {
    // The FFT filter takes only 16-bit PCM; the format is not checked while designing.
    if (!pcmIsValidFormat(Format) || Format->wBitsPerSample == 8)
      throw EMMEqualizerError(LoadResStr(txtInvalidWaveFormat));
    SetSampleRate(static_cast<int32_t>(Format->nSamplesPerSec));
  }
  TMMDSPComponent::SetPWaveFormat(Format);
}

void TMMEqualizer::ApplyBands(PFFTFilter Filter) const {
  // The whole range up to Nyquist is reset to 0 dB first, so removed or disabled bands leave
  // nothing behind; enabled bands are then applied in list order, so where two overlap, the later
  // one's gain wins.
  SetFFTFilterBand(Filter, 0, static_cast<float>(FSampleRate / 2), 0);
  for (int32_t i = 0; i < FFilters.Count(); ++i) {
    const TMMEQFilter* band = FFilters[i];
    if (band->Enabled()) SetFFTFilterBand(Filter, band->f1(), band->f2(), band->Gain());
  }
}

void TMMEqualizer::Update() {
  if (FEqOpen) ApplyBands(FFilter);
}

void TMMEqualizer::FilterChanged(TMMEQFilter* Band) {
  // Only this band's bins are re-set, and a disabled band is set to 0 dB.
  if (FEqOpen) SetFFTFilterBand(FFilter, Band->f1(), Band->f2(), Band->Enabled() ? Band->Gain() : 0.0f);
  Change();
}

void TMMEqualizer::FiltersChanged() {
  Update();
  Change();
}

void TMMEqualizer::Change() {
  // The preview is not refilled while loading.
  if (FSpectrum != nullptr && !IsLoading()) FeedPreview();
  if (OnChange) OnChange(this);
}

void TMMEqualizer::PcmOverflow() {
  if (OnPcmOverflow) OnPcmOverflow(this);
}

void TMMEqualizer::Assign(const TMMEqualizer& Source) {
  if (&Source == this) return;
  SetChannel(Source.Channel());
  SetEnabled(Source.Enabled());
  SetDescription(Source.Description());
  // The FFT length is set before the bands, so the bands reach a filter of the final length.
  SetFFTLen(Source.FFTLength());
  SetWindow(Source.Window());
  SetFilters(&Source.FFilters);
  SetSampleRate(Source.SampleRate());
}

std::vector<uint8_t> TMMEqualizer::WriteFilters() const {
  TMMEQStoredList stored;
  stored.Description = FDescription;
  // Flag keeps its default of 1.
  stored.FFTLength = FFFTLength;
  for (int32_t i = 0; i < FFilters.Count(); ++i) {
    const TMMEQFilter* band = FFilters[i];
    stored.Bands.push_back(TMMEQBandRecord{band->Enabled(), band->f1(), band->f2(), band->Gain()});
  }
  return WriteEQStream(stored);
}

void TMMEqualizer::ReadFilters(const std::vector<uint8_t>& Data) {
  // Decoded in full before anything is replaced.
  const TMMEQStoredList stored = ReadEQStream(Data);
  FFilters.BeginUpdate();
  FFilters.Clear();
  for (const TMMEQBandRecord& record : stored.Bands) {
    // SetFFTLen below applies the same clamping and rounding to the stored length as to any other
    // value.
    TMMEQFilter* band = FFilters.Add(0, 0, 0);
    band->SetParams(record.f1, record.f2, record.Gain);
    band->SetEnabled(record.Enabled);
  }
  SetDescription(stored.Description);
  SetFFTLen(stored.FFTLength);
  FFilters.EndUpdate();
}

void TMMEqualizer::Open() {
  if (FEqOpen || !pcmIsValidFormat(PWaveFormat())) return;
  // The work size covers the largest reading queue, writing queue or buffer, so any one of them
  // fits the filter's queues.
  FWorkSize = std::max({READ_SIZE, WRITE_SIZE, BufferSize()});
  PFFTFilter filter = InitFFTFilter(PWaveFormat(), FFFTLength, FWorkSize);
  if (filter == nullptr) throw std::bad_alloc();
  // The filter is fully built and windowed before it is published under the lock, so the audio
  // thread only ever sees a ready filter.
  SetFFTFilterWindow(filter, FWindow);
  {
    TCriticalSectionGuard guard(FFilterLock);
    FFilter = filter;
    FEqOpen = true;
    FHoldsTail = false;
  }
  Update();
}

void TMMEqualizer::ReleaseLiveFilter() {
  TCriticalSectionGuard guard(FFilterLock);
  // FEqOpen is cleared under the same lock that Process takes, and DoneFFTFilter nulls FFilter,
  // which Process checks.
  FEqOpen = false;
  DoneFFTFilter(FFilter);
}

void TMMEqualizer::Opened() {
  // A tail request left over from an earlier run is dropped.
  FTailDue = false;
  Open();
  TMMDSPComponent::Opened();
}

void TMMEqualizer::Closed() {
  if (FEqOpen) ReleaseLiveFilter();
  TMMDSPComponent::Closed();
}

void TMMEqualizer::Started() {
  FTailDue = false;
  Update();
  TMMDSPComponent::Started();
}

void TMMEqualizer::Process(void* Data, int32_t Length) {
  bool clipped = false;
  {
    TCriticalSectionGuard guard(FFilterLock);
    // With no filter, or when disabled, the data passes through unchanged.
    if (FFilter == nullptr || !Enabled()) return;
    clipped = DoFFTFilter(FFilter, Channel(), Data, Length);
    // Once any bytes have passed through, the filter holds frames that still have to come out.
    FHoldsTail = FHoldsTail || Length > 0;
  }
  // Outside the lock: the main thread may be waiting for it while it runs the event.
  if (clipped) GlobalSynchronize([this] { PcmOverflow(); });
}

void TMMEqualizer::BufferReady(PWaveHdr lpWaveHdr) {
  if (FEqOpen) Process(lpWaveHdr->lpData, static_cast<int32_t>(lpWaveHdr->dwBytesRecorded));
  TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMEqualizer::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  if (FTailDue) {
    FTailDue = false;
    // This buffer carries only the tail and then ends the input.
    lpWaveHdr->dwBytesRecorded = 0;
    MoreBuffers = false;
    AppendTail(lpWaveHdr);
    return;
  }
  TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
  if (!FEqOpen) return;
  Process(lpWaveHdr->lpData, static_cast<int32_t>(lpWaveHdr->dwBytesRecorded));
  // At the end of the input the filter still holds the song's last N/4 frames: they follow
  // in this buffer, or in one more when this one is full.
  if (!MoreBuffers && !AppendTail(lpWaveHdr)) MoreBuffers = FTailDue = true;
}

// Silence pushed through the filter brings out what it holds. False when Header has no room
// for it.
bool TMMEqualizer::AppendTail(PWaveHdr Header) {
  bool clipped = false;
  {
    TCriticalSectionGuard guard(FFilterLock);
    // With nothing held, there is nothing to append, and BufferLoad asks for no extra buffer.
    if (FFilter == nullptr || !Enabled() || !FHoldsTail) return true;
    // N/4 frames of 16-bit samples: for N = 256 in stereo, that is 64 * 2 * 2 = 256 bytes.
    const int32_t bytes = FFilter->FFTLen / 4 * FFilter->Channels * 2;
    // The subtraction is done in 64 bits, so the unsigned fields cannot wrap.
    if (static_cast<int64_t>(Header->dwBufferLength) - Header->dwBytesRecorded < bytes) return false;
    char* tail = Header->lpData + Header->dwBytesRecorded;
    std::memset(tail, 0, static_cast<size_t>(bytes));
    clipped = DoFFTFilter(FFilter, Channel(), tail, bytes);
    Header->dwBytesRecorded += static_cast<uint32_t>(bytes);
    FHoldsTail = false;
  }
  if (clipped) GlobalSynchronize([this] { PcmOverflow(); });
  return true;
}

// The preview: the response shown on a linked display, computed by filtering an impulse.

void TMMEqualizer::SetSpectrum(TMMSpectrumTarget* Value) {
  if (Value == FSpectrum) return;
  UnlinkSpectrum();
  if (Value == nullptr) return;
  FSpectrum = Value;
  FSpectrum->SetWindow(fwRectangular);
  // The display calls FeedPreview when it wants a refresh and UnlinkSpectrum when it goes away.
  FSpectrum->SetProducer([this] { FeedPreview(); }, [this] { UnlinkSpectrum(); });
  RebuildPreview();
}

void TMMEqualizer::UnlinkSpectrum() {
  if (FSpectrum == nullptr) return;
  // Only the link's own part: this also runs while the display is being destroyed.
  FSpectrum->SetProducer(nullptr, nullptr);
  FSpectrum = nullptr;
  ReleasePreview();
}

void TMMEqualizer::ReleasePreview() { DoneFFTFilter(FPreviewFilter); }

void TMMEqualizer::RebuildPreview() {
  if (FSpectrum == nullptr) return;
  ReleasePreview();
  TWaveFormatEx format{};
  // The preview is mono 16-bit at FSampleRate, with the live FFT length and window; its bands are
  // applied anew by FeedPreview on each frame.
  pcmBuildWaveHeader(&format, 16, 1, FSampleRate);
  FPreviewFilter = InitFFTFilter(&format, FFFTLength, kPreviewWorkSize);
  if (FPreviewFilter == nullptr) throw std::bad_alloc();
  SetFFTFilterWindow(FPreviewFilter, FWindow);
  FSpectrum->SetPCMFormat(&format);
}

void TMMEqualizer::FeedPreview() {
  if (FSpectrum == nullptr || FPreviewFilter == nullptr) return;
  // Each frame starts from empty queues, so the impulse always lands at the same place.
  ResetFFTFilter(FPreviewFilter);
  ApplyBands(FPreviewFilter);
  std::vector<int16_t> buffer(kPreviewBufferBytes / 2, 0);
  buffer[0] = kPreviewImpulse;
  // The length is in bytes, between two FFT lengths and the buffer size: with N = 256 and a
  // refresh size of 1024, that gives max(1024, 512) = 1024.
  const int32_t length = std::min(std::max(FSpectrum->RefreshSize(), 2 * FFFTLength), kPreviewBufferBytes);
  // Whether samples were clipped is ignored here, since the preview never raises OnPcmOverflow.
  DoFFTFilter(FPreviewFilter, chLeft, buffer.data(), length);
  FSpectrum->RefreshPCMData(buffer.data(), length);
}
