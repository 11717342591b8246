/*
 * Analyses PCM audio for a spectrum display: a block is picked by channel, optionally
 * differentiated, windowed, passed through a real FFT, turned into per-bin magnitudes with one of
 * four smoothing modes, then mapped onto drawing-area columns whose heights and peak markers fill
 * the draw array. Setters clamp their input, take FLock and rebuild what depends on them: the
 * column mapping (SetupXScale, then BuildRuns, SetupScales and ColumnsChanged), the per-column
 * scale factors, or a data clear through NeedData. A display tick makes the peak markers fall
 * through TickFired, which never waits for FLock and parks the tick once no peak is left; LiftPeak
 * wakes it again. Virtual hooks such as Invalidate, IsShowing, InfoShown, DrawSpectrum and
 * DataNeeded let a drawing layer sit on top.
 */
#include "display/SpectrumAnalyzer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "dsp/FFT.h"
#include "engine/Errors.h"
#include "engine/LibraryTexts.h"
#include "engine/MulDiv.h"
#include "engine/ValueHelpers.h"
#include "engine/WaveFormat.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// 8192 * log2 of a power: 8192 * 2 / (20 * log10 2) units per dB.
const double kUnitsPerDB = std::log(10.0) * 819.2 / std::log(2.0);
// Multiplying a natural log by this gives 8192 times log2, so a power of 2 comes out as exactly
// 8192 units.
const double kLog2Scale = 8192.0 / std::log(2.0);
// The log-amplitude view spans this many dB from the top of the drawing area to the bottom;
// GetAmplitude maps rows onto 0 to -60.
constexpr double kLogRangeDB = 60.0;
// Scale factors are doubled until they reach at least this value, so rounding them to integers
// keeps about 12 bits; FScaleShift undoes the doublings.
constexpr int32_t kScaleTarget = 4096;

// Clearing can recurse through OnNeedData (a handler that resets again); only the outer one acts.
std::atomic<int> gClearNesting{0};

// Largest power of two not above Value; 100 gives 64, and anything below 2 gives 1.
int32_t FloorPow2(int32_t Value) {
  int32_t p = 1;
  while (p * 2 <= Value) p *= 2;
  return p;
}

// Smallest order whose power of two reaches Pow2; exact for powers of two, so 128 gives 7; values
// of 1 or less give 0.
int32_t Log2Of(int32_t Pow2) {
  int32_t order = 0;
  while ((1 << order) < Pow2) ++order;
  return order;
}

// Saturates to the int32 range before truncating toward zero, so 3e9 gives 2147483647 rather than
// an out-of-range conversion.
int32_t TruncToInt32(double Value) {
  if (Value >= 2147483647.0) return 2147483647;
  if (Value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(Value);
}

// Doubles G until it reaches the fixed-point target; each doubling adds one to Shift.
void NormaliseScale(double& G, int32_t& Shift) {
  // A non-positive G would never reach the target, so it and Shift are left as they are.
  if (G <= 0.0) return;
  // Example: G = 0.3 doubles 14 times to 4915.2 and adds 14 to Shift; callers then shift the
  // product right by that amount.
  while (G < kScaleTarget) {
    G *= 2.0;
    ++Shift;
  }
}

}  // namespace

// With RunTick the shared tick factory is used; otherwise an empty factory, so no tick is made and
// PeakTick must be called by hand.
TSpectrumAnalyzer::TSpectrumAnalyzer(TComponent* AOwner, bool RunTick)
    : TSpectrumAnalyzer(AOwner, RunTick ? TDisplayTick::Shared() : TDisplayTick::TFactory()) {}

TSpectrumAnalyzer::TSpectrumAnalyzer(TComponent* AOwner, const TDisplayTick::TFactory& MakeTick)
    : TComponent(AOwner),
      FFFTData(kMaxFFTLength, 0),
      FWindowTable(kMaxFFTLength, 0),
      FSelected(kMaxFFTLength + 1, 0),
      FInput(kMaxFFTLength + 1, 0.0f),
      FMagnitudes(kMaxBins, 0),
      FDecayState(kMaxBins, 0.0f),
      FRunningSum(kMaxBins, 0),
      FHistory(kHistoryFrames, std::vector<int32_t>(kMaxBins, 0)),
      FLogOffsets(kMaxBins, 0) {
  // The default size is set before SetFFTLength. That call's SetupXScale returns early because
  // FColumnBin is still empty; SetArea below then sizes the column arrays and builds the mapping.
  FWidth = 194;
  FHeight = 89;
  if (MakeTick) {
    // The tick's own calls read FTick under FLock; it may fire before this constructor ends.
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FTick = MakeTick([this] { TickFired(); });
  }
  // FFFTLength starts at 0, so this call always goes through and creates the transform and the
  // window table.
  SetFFTLength(128);
  SetArea(194, 89);
}

TSpectrumAnalyzer::~TSpectrumAnalyzer() {
  Destroying();
  // StopTick also runs here, after any derived destructor; with FTick already empty it only moves
  // and resets an empty pointer.
  StopTick();
  DoneRealFFT(FRFFT);
}

void TSpectrumAnalyzer::StopTick() {
  std::unique_ptr<TDisplayTick> tick;
  {
    // Let go under FLock, which the tick's calls read FTick under; the tick is then ended outside
    // it (the end waits for a call in progress, which may be waiting to try FLock).
    std::lock_guard<std::recursive_mutex> guard(FLock);
    tick = std::move(FTick);
  }
  tick.reset();
}

void TSpectrumAnalyzer::Loaded() {
  TComponent::Loaded();
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // During loading, NeedData returned early; now that every property has been read, the mapping is
  // rebuilt and the data cleared once.
  SetupXScale();
  NeedData();
  Invalidate();
}

// ---- setters ----

void TSpectrumAnalyzer::SetEnabled(bool Value) {
  // Enabling clears the data, asks the source for more and resumes the tick. Disabling sets
  // FEnabled first, so ResetData clears without requesting a refill, and the tick is suspended.
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (Value) {
    NeedData();
    if (FTick) FTick->Resume();
  } else {
    ResetData();
    if (FTick) FTick->Suspend();
  }
  Invalidate();
}

void TSpectrumAnalyzer::SetMode(TMMMode Value) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FMode = Value;
  UpdateBytesPerSpectrum();
}

void TSpectrumAnalyzer::SetBitLength(TMMBits Value) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FBitLength = Value;
  UpdateBytesPerSpectrum();
}

void TSpectrumAnalyzer::SetChannel(TMMChannel Value) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FChannel = Value;
  UpdateBytesPerSpectrum();
}

void TSpectrumAnalyzer::SetSampleRate(int32_t Value) {
  Value = MinMax(Value, 8000, 100000);
  if (Value == FSampleRate) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // The sample rate changes every bin's frequency, so the mapping, the data and the picture are
  // all rebuilt.
  FSampleRate = Value;
  AnalysisChanged();
}

void TSpectrumAnalyzer::SetRefFreq(int32_t Value) {
  Value = MinMax(Value, 1, 44100);
  if (Value == FRefFreq) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // The reference frequency only enters the scale factors, so the mapping is left alone and only
  // the scales and peaks are redone.
  FRefFreq = Value;
  SetupScales();
  ClearPeaks();
}

void TSpectrumAnalyzer::SetGain(TMMSpectrumGain Value) {
  if (Value == FGain) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // FGain holds a differentiator order (Gain/2) and a half-step tilt (odd values); the scales,
  // WindowSamples and GetPeak all read it.
  FGain = Value;
  SetupScales();
  ClearPeaks();
}

void TSpectrumAnalyzer::SetFFTLength(int32_t Value) {
  // Clamped to 8..4096 and rounded down to a power of two: 1000 becomes 512.
  Value = FloorPow2(MinMax(Value, 8, kMaxFFTLength));
  if (Value == FFFTLength) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FFFTLength = Value;
  // The FFT plan, the window table and the block size all depend on the length.
  RecreateTransform();
  UpdateBytesPerSpectrum();
  AnalysisChanged();
}

void TSpectrumAnalyzer::SetLogFreq(bool Value) {
  if (Value == FLogFreq) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FLogFreq = Value;
  AnalysisChanged();
}

void TSpectrumAnalyzer::SetLogAmp(bool Value) {
  if (Value == FLogAmp) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FLogAmp = Value;
  SetupScales();
  ClearPeaks();
}

void TSpectrumAnalyzer::SetWindow(TMMFFTWindow Value) {
  if (Value == FWindow) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FWindow = Value;
  // Only the window table depends on the window; the transform and the mapping are unchanged.
  GenWindowTableInt(FWindowTable.data(), FWindow, Log2Of(FFFTLength));
}

void TSpectrumAnalyzer::SetDecayMode(TMMDecayMode Value) {
  if (Value == FDecayMode) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FDecayMode = Value;
  // State built up under another smoothing mode has no meaning in the new one, so it restarts from
  // zero.
  ResetSmoothing();
}

void TSpectrumAnalyzer::SetDecay(int32_t Value) {
  Value = MinMax(Value, 1, 16);
  if (Value == FDecay) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FDecay = Value;
  // 0.0001 is square-rooted Decay times: Decay 1 gives 0.01, 2 gives 0.1, 3 about 0.316, so a
  // higher decay keeps more of the old value.
  float factor = 0.0001f;
  for (int32_t i = 0; i < FDecay; ++i) factor = std::sqrt(factor);
  FFactor = factor;
  // The uniform averaging window is 2*Decay-2 frames, at least 1 and at most kHistoryFrames: Decay
  // 1 gives 1, Decay 16 gives 30.
  FAvgLength = MinMax(2 * FDecay - 2, 1, kHistoryFrames);
  // Only uniform mode depends on the window length, so only its history restarts.
  if (FDecayMode == dmUniform) ResetSmoothing();
}

void TSpectrumAnalyzer::SetVerticalScale(int32_t Value) {
  Value = MinMax(Value, 1, 500);
  if (Value == FVerticalScale) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FVerticalScale = Value;
  SetupScales();
  ClearPeaks();
}

void TSpectrumAnalyzer::SetFrequencyScale(int32_t Value) {
  // Rounded down to a power of two within 1..16 (12 becomes 8); the shown frequency span is
  // divided by it.
  Value = FloorPow2(MinMax(Value, 1, 16));
  if (Value == FFrequencyScale) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FFrequencyScale = Value;
  AnalysisChanged();
}

void TSpectrumAnalyzer::SetNumPeaks(int32_t Value) {
  // Out-of-range values are ignored rather than clamped.
  if (!InMinMax(Value, 0, 5) || Value == FNumPeaks) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FNumPeaks = Value;
  ClearPeaks();
}

void TSpectrumAnalyzer::SetPeakDelay(int32_t Value) {
  if (!InMinMax(Value, 0, 50) || Value == FPeakDelay) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FPeakDelay = Value;
  ClearPeaks();
}

void TSpectrumAnalyzer::SetPeakSpeed(int32_t Value) {
  if (!InMinMax(Value, 0, 50) || Value == FPeakSpeed) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FPeakSpeed = Value;
  ClearPeaks();
}

void TSpectrumAnalyzer::SetArea(int32_t Width, int32_t Height) {
  Width = Max(Width, 4);
  Height = Max(Height, 4);
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // An empty FColumnBin, as on the constructor's call, also counts as a resize, so the arrays are
  // allocated even when the size equals the defaults.
  const bool resized = Width != FWidth || Height != FHeight || FColumnBin.empty();
  FWidth = Width;
  FHeight = Height;
  if (resized) {
    // SetupXScale writes FColumnBin up to index FWidth, one past the last column; FDrawArray keeps
    // a spare slot for the Left = -1 end marker.
    FColumnBin.assign(FWidth + 10, 0);
    FColumnEnd.assign(FWidth + 10, 0);
    FColumnScale.assign(FWidth, 0);
    FDrawArray.assign(FWidth + 1, TDrawVal{-1, 0, 0, 0, 0});
  }
  UpdateBytesPerSpectrum();
  SetupXScale();
}

void TSpectrumAnalyzer::SetPCMWaveFormat(const TPCMWaveFormat& Format) {
  TWaveFormatEx wfx{};
  // The PCM header is copied into an extended header with cbSize zeroed so that pcmIsValidFormat
  // can check it.
  std::memcpy(&wfx, &Format, sizeof(Format));
  wfx.cbSize = 0;
  if (!pcmIsValidFormat(&wfx)) throw EMMSpectrumError(LoadResStr(txtInvalidWaveFormat));
  SetSampleRate(static_cast<int32_t>(wfx.nSamplesPerSec));
  // Bytes per sample minus one gives the bit-length value (8 bits gives 0, 16 bits gives 1);
  // channels minus one gives the mode.
  SetBitLength(static_cast<TMMBits>(wfx.wBitsPerSample / 8 - 1));
  SetMode(static_cast<TMMMode>(wfx.nChannels - 1));
}

TPCMWaveFormat TSpectrumAnalyzer::GetPCMWaveFormat() const {
  TWaveFormatEx wfx{};
  pcmBuildWaveHeader(&wfx, static_cast<uint16_t>((FBitLength + 1) * 8), static_cast<uint16_t>(FMode + 1),
                     FSampleRate);
  TPCMWaveFormat result;
  std::memcpy(&result, &wfx, sizeof(result));
  return result;
}

// ---- data life cycle ----

void TSpectrumAnalyzer::AnalysisChanged() {
  SetupXScale();
  NeedData();
  Invalidate();
}

void TSpectrumAnalyzer::RecreateTransform() {
  DoneRealFFT(FRFFT);
  FRFFT = InitRealFFT(Log2Of(FFFTLength));
  // A failed plan throws before the window table is built, and FRFFT stays null, so SetupXScale
  // returns early.
  if (FRFFT == nullptr) throw std::bad_alloc();
  GenWindowTableInt(FWindowTable.data(), FWindow, Log2Of(FFFTLength));
}

void TSpectrumAnalyzer::UpdateBytesPerSpectrum() {
  // Bytes per sample times channels times FFT length: 16-bit stereo at 128 gives 2*2*128 = 512.
  FBytesPerSpectrum = (FBitLength + 1) * (FMode + 1) * FFFTLength;
}

void TSpectrumAnalyzer::ResetData() {
  EndInfo();
  NeedData();
  Invalidate();
}

void TSpectrumAnalyzer::NeedData() {
  // Skipped while properties are loading; Loaded does the clear once they are all read.
  if (IsLoading()) return;
  if (gClearNesting.fetch_add(1) == 0) InitializeData();
  gClearNesting.fetch_sub(1);
}

void TSpectrumAnalyzer::InitializeData() {
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    std::fill(FMagnitudes.begin(), FMagnitudes.end(), 0);
    std::fill(FFFTData.begin(), FFFTData.end(), 0);
    ClearPeaks();
    FPeak = TPeak{};
    ResetSmoothing();
  }
  // FLock is released before calling out, so OnNeedData and DataNeeded may feed data or change
  // settings on this thread.
  if (!FEnabled) return;
  if (OnNeedData) OnNeedData(this);
  DataNeeded();
}

void TSpectrumAnalyzer::ResetSmoothing() {
  std::fill(FDecayState.begin(), FDecayState.end(), 0.0f);
  std::fill(FRunningSum.begin(), FRunningSum.end(), 0);
  for (auto& frame : FHistory) std::fill(frame.begin(), frame.end(), 0);
  FHistoryIndex = 0;
  FHistoryCount = 0;
}

void TSpectrumAnalyzer::ClearPeaks() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  for (TDrawVal& run : FDrawArray) {
    run.Peak = 0;
    run.PeakTime = 0;
  }
}

void TSpectrumAnalyzer::LiftPeak(TDrawVal& Run, int32_t Level) const {
  if (Level >= Run.Peak && Level > 0 && FNumPeaks > 0) {
    Run.Peak = Level;
    // The marker is held for 2*PeakDelay+1 ticks before it starts to fall: PeakDelay 20 holds it
    // for 41 ticks.
    Run.PeakTime = 2 * FPeakDelay + 1;
    // exchange clears the parked flag and reports whether it was set, so only the lift that finds
    // the tick parked resumes it.
    if (FTick && FTickParked.exchange(false)) FTick->Resume();
  }
}

TDrawArray TSpectrumAnalyzer::CopyDrawArray() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FDrawArray;
}

void TSpectrumAnalyzer::PeakTick() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Markers are frozen while the information display is shown.
  if (FNumPeaks <= 0 || InfoShown()) return;
  for (TDrawVal& run : FDrawArray) {
    if (run.Left < 0) break;
    if (run.Peak <= 0) continue;
    // PeakTime first counts down the hold, then the fall interval: with PeakSpeed > 0 the marker
    // drops one pixel every PeakSpeed ticks; otherwise it vanishes at once.
    if (--run.PeakTime > 0) continue;
    if (FPeakSpeed > 0) {
      --run.Peak;
      run.PeakTime = FPeakSpeed;
    } else {
      run.Peak = 0;
      run.PeakTime = 0;
    }
  }
}

bool TSpectrumAnalyzer::PeaksUp() const {
  for (const TDrawVal& run : FDrawArray) {
    if (run.Left < 0) break;
    if (run.Peak > 0) return true;
  }
  return false;
}

void TSpectrumAnalyzer::TickFired() {
  std::unique_lock<std::recursive_mutex> guard(FLock, std::try_to_lock);
  if (!guard.owns_lock()) {
    ++FOwedTicks;
    return;
  }
  // One step for this call plus one for each owed call: after two missed calls, the next takes
  // three steps.
  for (int32_t steps = 1 + FOwedTicks.exchange(0); steps > 0; --steps) PeakTick();
  // Nothing left to fall: the tick would only wake the process. Held peaks (an information
  // display shown) keep it running.
  if (FTick && !PeaksUp() && !FTickParked.exchange(true)) FTick->Suspend();
}

// ---- column mapping and scales ----

void TSpectrumAnalyzer::SetupXScale() {
  // Needs the column arrays from SetArea and a transform; until both exist it does nothing.
  if (FColumnBin.empty() || FRFFT == nullptr) return;
  const double SR = FSampleRate;
  const int32_t N = FFFTLength;
  const int32_t Z = FFrequencyScale;
  const int32_t W = FWidth;
  if (FLogFreq) {
    // In log mode FF0 is kept between one bin width and the frequency from which the zoomed log
    // span still ends at SR/2; SR 11025, N 128, Z 1 gives 86.1 Hz for both bounds.
    const double hi = (SR / 2) / std::pow(2.0, std::log2(N / 2.0) / Z);
    FF0 = std::min(std::max(FF0, SR / N), hi);
  } else {
    // In linear mode the shown span is SR/(2Z); FF0 is pulled down so the span ends no later than
    // SR/2.
    FF0 = std::max(FF0, 0.0);
    if (FF0 + SR / (2 * Z) > SR / 2) FF0 = SR / 2 - SR / (2 * Z);
  }
  // A handler may supply its own start and end bins; collapsing duplicates and building runs still
  // follow.
  if (OnGetXScale) {
    OnGetXScale(this, FColumnBin.data(), FColumnEnd.data());
  } else {
    for (int32_t c = 0; c <= W; ++c) {
      double bin;
      if (FLogFreq)
        bin = std::floor(std::pow(2.0, std::log2((N + 1) / 2.0) * (c - 0.45) / (double(W) * Z)) * N * FF0 / SR +
                         0.51) - 1;
      else
        bin = std::floor(double(c) / W * (N / 2.0) / Z + FF0 / SR * N + 0.01);
      // Each column's end is the next column's start bin.
      FColumnBin[c] = MinMax(TruncToInt32(bin), 0, N / 2 - 1);
      if (c > 0) FColumnEnd[c - 1] = FColumnBin[c];
    }
    // An end less than two bins past the start is set to 0, because such a range holds no further
    // bin for ColumnHeight to scan.
    for (int32_t c = 0; c < W; ++c)
      if (FColumnEnd[c] < FColumnBin[c] + 2) FColumnEnd[c] = 0;
  }
  // Walking right to left compares each column with its neighbour's unchanged bin, so a stretch of
  // equal bins collapses onto its leftmost column.
  for (int32_t c = W - 1; c >= 1; --c) {
    if (FColumnBin[c] == FColumnBin[c - 1]) {
      FColumnBin[c] = -1;
      FColumnEnd[c] = 0;
    }
  }
  BuildRuns();
  SetupScales();
  ColumnsChanged();
}

// Each surviving column opens a run that ends where the next one starts; bins 3, 3, 4 over three
// columns give runs [0,2) and [2,3).
void TSpectrumAnalyzer::BuildRuns() {
  std::fill(FDrawArray.begin(), FDrawArray.end(), TDrawVal{-1, 0, 0, 0, 0});
  int32_t run = -1;
  for (int32_t c = 0; c < FWidth; ++c) {
    if (FColumnBin[c] == -1) continue;
    if (run >= 0) FDrawArray[run].Right = c;
    FDrawArray[++run].Left = c;
  }
  if (run >= 0) FDrawArray[run].Right = FWidth;
}

void TSpectrumAnalyzer::SetupScales() {
  if (FColumnScale.empty()) return;
  if (FLogAmp)
    SetupLogScales();
  else
    SetupLinScales();
}

void TSpectrumAnalyzer::SetupLinScales() {
  const double VS = FVerticalScale / 100.0;
  const double Rf = FRefFreq;
  const double SR = FSampleRate;
  // Base pixels per magnitude unit, divided by the vertical-scale fraction; each differentiator
  // order multiplies by SR/(2π·Rf) to undo the gain a derivative gives at the reference frequency.
  double e = FHeight / (std::sqrt(Rf) * VS * 32768.0);
  if (DiffOrder() == 1) e *= SR / (2 * kPi * Rf);
  if (DiffOrder() == 2) e *= SR * SR / (4 * kPi * kPi * Rf * Rf);
  // A shift of 4 removes the ×16 that ComputeMagnitudes puts on linear magnitudes.
  FScaleShift = 4;
  // Without the tilt every column shares one factor. With it, each column is scaled by the square
  // root of its bin's frequency, so the shift is chosen for the highest frequency, SR/2.
  if (!HalfStep()) {
    double g = std::sqrt(Rf) * e;
    NormaliseScale(g, FScaleShift);
    const auto scale = static_cast<int32_t>(std::floor(g + 0.5));
    for (int32_t c = 0; c < FWidth; ++c) FColumnScale[c] = FColumnBin[c] == -1 ? 0 : scale;
    return;
  }
  while (std::sqrt(SR / 2) * e < kScaleTarget) {
    e *= 2;
    ++FScaleShift;
  }
  for (int32_t c = 0; c < FWidth; ++c) {
    const int32_t b = FColumnBin[c];
    FColumnScale[c] =
        b == -1 ? 0 : static_cast<int32_t>(std::nearbyint(e * std::sqrt((b + 1) * SR / FFFTLength) + 0.5));
  }
}

void TSpectrumAnalyzer::SetupLogScales() {
  const double a = kUnitsPerDB;
  const double SR = FSampleRate;
  const double Rf = FRefFreq;
  // 60 dB, about 163 000 units, fill the height.
  FPixelsPerUnit = FHeight / (kLogRangeDB * a);
  // The top of the view is full scale, 20·log10(32768) ≈ 90.3 dB, lowered by 20·log10(SR/(2πRf))
  // per differentiator order; base puts the bottom 60 dB below it.
  double top = 20.0 * std::log10(32768.0);
  if (DiffOrder() >= 1) top -= DiffOrder() * 20.0 * std::log10(SR / (2 * kPi * Rf));
  const auto base = static_cast<int32_t>(std::floor(a * (top - kLogRangeDB) + 0.5));
  for (int32_t k = 0; k < kMaxBins; ++k) {
    FLogOffsets[k] = base;
    // The tilt subtracts 10·log10 of the bin's frequency over Rf, which is 3 dB per octave.
    if (HalfStep()) FLogOffsets[k] -= TruncToInt32(a * 10.0 * std::log10((k + 1) * SR / FFFTLength / Rf));
  }
  double g = FPixelsPerUnit;
  FScaleShift = 0;
  NormaliseScale(g, FScaleShift);
  const auto scale = static_cast<int32_t>(std::floor(g + 0.5));
  for (int32_t c = 0; c < FWidth; ++c) FColumnScale[c] = FColumnBin[c] == -1 ? 0 : scale;
}

// ---- the pipeline ----

void TSpectrumAnalyzer::RefreshPCMData(const void* Buffer) {
  // Nothing is analysed while disabled, while unseen, or while the information display holds the
  // picture; Buffer must hold BytesPerSpectrum bytes.
  if (!FEnabled || !IsShowing() || InfoShown() || Buffer == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  SelectSamples(static_cast<const uint8_t*>(Buffer));
  WindowSamples();
  TransformToFFTData();
  ComputeMagnitudes(nullptr);
  DrawSpectrum(false);
}

void TSpectrumAnalyzer::RefreshFFTData(const int16_t* Buffer) {
  if (!FEnabled || !IsShowing() || InfoShown() || Buffer == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Selection, windowing and the FFT are skipped; the N values are taken as transform output.
  std::copy(Buffer, Buffer + FFFTLength, FFFTData.begin());
  ComputeMagnitudes(nullptr);
  DrawSpectrum(false);
}

void TSpectrumAnalyzer::RefreshMagnitudeData(const int32_t* Buffer) {
  if (!FEnabled || !IsShowing() || InfoShown() || Buffer == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // The given magnitudes replace the computed ones but still pass through smoothing, except in log
  // mode without decay.
  ComputeMagnitudes(Buffer);
  DrawSpectrum(false);
}

void TSpectrumAnalyzer::SelectSamples(const uint8_t* Buffer) {
  const int32_t N = FFFTLength;
  const bool stereo = FMode == mStereo;
  const bool average = stereo && FChannel == chBoth;
  // Stereo is interleaved left, right: the right channel reads odd samples, the left even ones,
  // and both channels average each pair.
  const int32_t offset = stereo && FChannel == chRight ? 1 : 0;
  const int32_t step = stereo ? 2 : 1;
  if (FBitLength == b16Bit) {
    const auto* s = reinterpret_cast<const int16_t*>(Buffer);
    const int32_t limit = average ? 32766 : 32767;
    for (int32_t i = 0; i < N; ++i) {
      const int32_t v = average ? (s[2 * i] + s[2 * i + 1]) / 2 : s[i * step + offset];
      FSelected[i] = v;
      // Checked per sample, so one clipped block may fire the event many times.
      if (v >= limit && OnPcmOverflow) OnPcmOverflow(this);
    }
  } else {
    for (int32_t i = 0; i < N; ++i) {
      const int32_t v = average ? (Buffer[2 * i] + Buffer[2 * i + 1]) / 2 : Buffer[i * step + offset];
      FSelected[i] = v;
      if (v >= 255 && OnPcmOverflow) OnPcmOverflow(this);
    }
  }
  // The differentiators start from the block's first raw value when averaging.
  if (average)
    FSelected[N] = FBitLength == b16Bit ? *reinterpret_cast<const int16_t*>(Buffer) : Buffer[0];
  else
    FSelected[N] = FSelected[0];
}

void TSpectrumAnalyzer::WindowSamples() {
  const int32_t N = FFFTLength;
  const bool wide = FBitLength == b16Bit;
  const int32_t unit = wide ? 32768 : 128;
  const int32_t D = DiffOrder();
  // p and q hold the previous and second-previous samples; seeding them from FSelected[N] makes
  // the first differences start from the block's first value.
  int32_t p = FSelected[N];
  int32_t q = p;
  for (int32_t i = 0; i < N; ++i) {
    const int32_t s = FSelected[i];
    int32_t d;
    // Order 0 centres 8-bit samples on 128; order 1 takes the first difference; order 2 takes the
    // second difference s - 2p + q.
    if (D == 0)
      d = wide ? s : s - 128;
    else if (D == 1)
      d = s - p;
    else
      d = s + q - 2 * p;
    q = p;
    p = s;
    // Dividing by 128 instead of 32768 scales 8-bit values by 256 relative to 16-bit ones, so both
    // widths reach the same range.
    FInput[i] = static_cast<float>(MulDiv32(d, FWindowTable[i], unit));
  }
}

void TSpectrumAnalyzer::TransformToFFTData() {
  const int32_t N = FFFTLength;
  DoRealFFT(FRFFT, FInput.data(), 1);
  // DoRealFFT works in place on FInput; each output is divided by N/2 (64 for N 128) and stored as
  // the re, im pairs ComputeMagnitudes reads.
  const float half = N / 2.0f;
  for (int32_t k = 0; k < N; ++k) FFFTData[k] = static_cast<int16_t>(TruncToInt32(FInput[k] / half));
}

void TSpectrumAnalyzer::ComputeMagnitudes(const int32_t* Given) {
  const int32_t bins = FFFTLength / 2;
  if (FDecayMode == dmUniform) {
    // The uniform ring advances once per frame, so every bin of the frame writes the same slot;
    // the count grows to FAvgLength and stays there.
    if (++FHistoryIndex >= FAvgLength) FHistoryIndex = 0;
    if (FHistoryCount < FAvgLength) ++FHistoryCount;
  }
  for (int32_t k = 0; k < bins; ++k) {
    const int64_t re = FFFTData[2 * k];
    const int64_t im = FFFTData[2 * k + 1];
    // The power is a 32-bit quantity: the one sum that does not fit reads as nothing.
    int32_t P = static_cast<int32_t>(static_cast<uint32_t>(re * re + im * im));
    if (P < 0) P = 0;
    // Without smoothing, log mode takes the log straight from the power: P = 2^20 gives 163840
    // units before the bin's offset.
    if (FDecayMode == dmNone && FLogAmp) {
      int32_t m = 0;
      if (Given != nullptr)
        m = Given[k];
      else if (P > 0)
        m = TruncToInt32(std::log(double(P)) * kLog2Scale - FLogOffsets[k]);
      FMagnitudes[k] = Max(m, 0);
      continue;
    }
    // Otherwise the stored value is the amplitude times 16: P = 100 gives 160.
    const int32_t m = Given != nullptr ? Given[k] : TruncToInt32(std::sqrt(double(P)) * 16.0);
    FMagnitudes[k] = Smooth(k, m);
  }
}

int32_t TSpectrumAnalyzer::Smooth(int32_t k, int32_t m) {
  switch (FDecayMode) {
    case dmNone:
      return m;
    case dmStepUp:
      // Step-up: the held value decays by FFactor each frame and jumps to any larger input.
      FDecayState[k] *= FFactor;
      if (m >= FDecayState[k]) {
        FDecayState[k] = static_cast<float>(m);
        return m;
      }
      return static_cast<int32_t>(FDecayState[k]);
    case dmExponential:
      // Exponential: FFactor weighs the old value; with 0.1, an old value of 100 and an input of
      // 0, the result is 10.
      FDecayState[k] = FDecayState[k] * FFactor + (1.0f - FFactor) * m;
      return static_cast<int32_t>(std::floor(FDecayState[k]));
    case dmUniform: {
      // Uniform: the running sum swaps the slot's old value for the new one, giving the mean of
      // the last FHistoryCount frames; 40 then 60 with a count of 2 gives 50.
      int32_t& slot = FHistory[FHistoryIndex][k];
      FRunningSum[k] += m - slot;
      slot = m;
      return FRunningSum[k] / FHistoryCount;
    }
  }
  return m;
}

// ---- per-column values ----

int32_t TSpectrumAnalyzer::ColumnHeight(int32_t Column, int32_t Bin) {
  // The column shows the largest magnitude from its start bin up to, but not including, its end,
  // and keeps that bin for the log offset.
  int32_t v = FMagnitudes[Bin];
  int32_t vbin = Bin;
  const int32_t end = FColumnEnd[Column];
  for (int32_t b = Bin + 1; end > 0 && b < end; ++b) {
    if (FMagnitudes[b] > v) {
      v = FMagnitudes[b];
      vbin = b;
    }
  }
  if (v < 1) return 0;
  // Smoothed log mode: v/16 is the amplitude, and doubling its log gives power units matching the
  // unsmoothed path.
  if (FLogAmp && FDecayMode != dmNone) {
    const double units = std::log(v / 16.0) * 2.0 * kLog2Scale - FLogOffsets[vbin];
    return Max(TruncToInt32(units * FPixelsPerUnit), 0);
  }
  // A 64-bit product: a loud bin must show at full height, not wrap round to a low one.
  const uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(v)) * static_cast<uint32_t>(FColumnScale[Column]);
  return static_cast<int32_t>(std::min<uint64_t>(product >> FScaleShift, INT32_MAX));
}

void TSpectrumAnalyzer::ComputeDisplayValues() {
  // Runs are rebuilt each frame by the same rule as BuildRuns, now carrying heights; the entry
  // after the last run gets Left = -1.
  FPeak.Max = 0;
  FPeak.Bin = 0;
  int32_t run = -1;
  for (int32_t c = 0; c < FWidth; ++c) {
    const int32_t b = FColumnBin[c];
    if (b == -1) continue;
    const int32_t h = ColumnHeight(c, b);
    if (run >= 0) FDrawArray[run].Right = c;
    TDrawVal& current = FDrawArray[++run];
    current.Left = c;
    current.Value = h;
    if (h > FPeak.Max) {
      FPeak.Max = h;
      FPeak.Bin = b;
      FPeak.Column = c;
    }
    // Fires for each column that reaches the full height.
    if (h >= FHeight && OnGainOverflow) OnGainOverflow(this);
  }
  if (run >= 0) FDrawArray[run].Right = FWidth;
  if (run + 1 < static_cast<int32_t>(FDrawArray.size())) FDrawArray[run + 1].Left = -1;
}

void TSpectrumAnalyzer::DrawSpectrum(bool Full) { ComputeDisplayValues(); }

// ---- queries ----

TPeak TSpectrumAnalyzer::GetPeak() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  TPeak result = FPeak;
  const int32_t bin = FPeak.Bin;
  const double SR = FSampleRate;
  const double N = FFFTLength;
  double amp;
  if (FDecayMode != dmNone) {
    // With smoothing, the stored magnitude divided by 16 is the amplitude; without it, the
    // amplitude is recomputed from the bin's re and im. Both are relative to 32768.
    amp = FMagnitudes[bin] / 16.0 / 32768.0;
  } else {
    const double re = FFFTData[2 * bin];
    const double im = FFFTData[2 * bin + 1];
    amp = std::sqrt(re * re + im * im) / 32768.0;
  }
  if (HalfStep()) amp *= std::sqrt((bin + 1) * SR / N / FRefFreq);
  for (int32_t d = 0; d < DiffOrder(); ++d) amp *= SR / (2 * kPi * FRefFreq);
  if (amp != 0.0 && FPeak.Max > 0) {
    result.Amp = static_cast<float>(amp);
    result.dB = static_cast<float>(20.0 * std::log10(amp));
    // Linear mode reports the bin centre, log mode the bin's lower edge with a quarter-bin nudge
    // for bins 0 and 1; bin 10 at SR 11025 and N 128 gives 904.4 Hz or 861.3 Hz.
    if (!FLogFreq)
      result.Freq = static_cast<float>((bin + 0.5) * SR / N);
    else
      result.Freq = static_cast<float>(bin > 1 ? bin * SR / N : (bin + 0.25) * SR / N);
  } else {
    // With no peak or a zero amplitude, -100 dB is reported instead of taking log10 of 0.
    result.Amp = 0.0f;
    result.dB = -100.0f;
    result.Freq = 0.0f;
  }
  return result;
}

float TSpectrumAnalyzer::GetFrequency(int32_t X, int32_t Y) const {
  if (!InMinMax(X, 0, FWidth - 1) || !InMinMax(Y, 0, FHeight - 1)) return 0.0f;
  const double SR = FSampleRate;
  const double span = double(FWidth - 1) * FFrequencyScale;
  // At Z 1 the log scale ends at FF0·N/2: FF0 86.13 Hz with N 128 gives 5512 Hz. The linear scale
  // spreads FF0 to SR/2 over the span.
  if (FLogFreq) return static_cast<float>(FF0 * std::pow(2.0, X * std::log2(FFFTLength / 2.0) / span));
  return static_cast<float>(FF0 + X * (SR / 2 - FF0) / span);
}

float TSpectrumAnalyzer::GetAmplitude(int32_t X, int32_t Y) const {
  if (!InMinMax(X, 0, FWidth - 1) || !InMinMax(Y, 0, FHeight - 1)) return 0.0f;
  // Log mode puts 0 dB at the top row and -60 dB at the bottom; linear mode gives a fraction of
  // VerticalScale percent, 1.0 at the top by default.
  if (FLogAmp) return static_cast<float>(-kLogRangeDB * Y / (FHeight - 1));
  return static_cast<float>(FVerticalScale / 100.0 * (FHeight - 1 - Y) / (FHeight - 1));
}
