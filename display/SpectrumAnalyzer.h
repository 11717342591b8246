#pragma once
// The analysis half of the spectrum display: PCM block -> window -> real FFT -> magnitudes ->
// smoothing -> per-column heights and peak markers. Plain C++; the drawing sits on top.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "display/DisplayTick.h"
#include "display/SpectrumTypes.h"
#include "dsp/FFTTypes.h"
#include "dsp/FFTWindow.h"
#include "engine/Component.h"
#include "engine/DisplayFeed.h"
#include "engine/Enums.h"

class TSpectrumAnalyzer : public TComponent {
 public:
  static constexpr int32_t kMaxFFTLength = 4096;
  static constexpr int32_t kMaxBins = kMaxFFTLength / 2;
  static constexpr int32_t kHistoryFrames = 32;

  // Without RunTick the peak fall moves only when PeakTick is called (tests drive it by hand).
  explicit TSpectrumAnalyzer(TComponent* AOwner = nullptr, bool RunTick = true);
  // The peak fall on a tick MakeTick makes (none: moved by hand).
  TSpectrumAnalyzer(TComponent* AOwner, const TDisplayTick::TFactory& MakeTick);
  ~TSpectrumAnalyzer() override;

  void Loaded() override;

  // Analysis of one block of BytesPerSpectrum() bytes, then a frame.
  void RefreshPCMData(const void* Buffer);
  // N signed 16-bit values: re, im of N/2 bins in sample units.
  void RefreshFFTData(const int16_t* Buffer);
  // N/2 magnitudes in the stored units.
  void RefreshMagnitudeData(const int32_t* Buffer);
  void SetPCMWaveFormat(const TPCMWaveFormat& Format);
  TPCMWaveFormat GetPCMWaveFormat() const;
  void ResetData();
  TPeak GetPeak();
  // The point is in drawing-area pixels; 0 outside the area.
  float GetFrequency(int32_t X, int32_t Y) const;
  float GetAmplitude(int32_t X, int32_t Y) const;
  // One step of the 25 ms peak fall.
  void PeakTick();
  // Whether the tick is parked: no peak is left to fall, so it does not run until one is lifted.
  bool TickParked() const { return FTickParked.load(); }

  // Drawing-area size; each at least 4.
  void SetArea(int32_t Width, int32_t Height);
  int32_t AreaWidth() const { return FWidth; }
  int32_t AreaHeight() const { return FHeight; }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TMMMode Mode() const { return FMode; }
  void SetMode(TMMMode Value);
  TMMBits BitLength() const { return FBitLength; }
  void SetBitLength(TMMBits Value);
  TMMChannel Channel() const { return FChannel; }
  void SetChannel(TMMChannel Value);
  int32_t SampleRate() const { return FSampleRate; }
  void SetSampleRate(int32_t Value);
  int32_t RefFreq() const { return FRefFreq; }
  void SetRefFreq(int32_t Value);
  TMMSpectrumGain Gain() const { return FGain; }
  void SetGain(TMMSpectrumGain Value);
  int32_t FFTLength() const { return FFFTLength; }
  void SetFFTLength(int32_t Value);
  bool LogFreq() const { return FLogFreq; }
  void SetLogFreq(bool Value);
  bool LogAmp() const { return FLogAmp; }
  void SetLogAmp(bool Value);
  TMMFFTWindow Window() const { return FWindow; }
  void SetWindow(TMMFFTWindow Value);
  TMMDecayMode DecayMode() const { return FDecayMode; }
  void SetDecayMode(TMMDecayMode Value);
  int32_t Decay() const { return FDecay; }
  void SetDecay(int32_t Value);
  int32_t VerticalScale() const { return FVerticalScale; }
  void SetVerticalScale(int32_t Value);
  int32_t FrequencyScale() const { return FFrequencyScale; }
  void SetFrequencyScale(int32_t Value);
  int32_t NumPeaks() const { return FNumPeaks; }
  void SetNumPeaks(int32_t Value);
  int32_t PeakDelay() const { return FPeakDelay; }
  void SetPeakDelay(int32_t Value);
  int32_t PeakSpeed() const { return FPeakSpeed; }
  void SetPeakSpeed(int32_t Value);

  int32_t BytesPerSpectrum() const { return FBytesPerSpectrum; }
  float DecayFactor() const { return FFactor; }
  int32_t AverageLength() const { return FAvgLength; }

  // The last frame's values, for drawing and inspection while no frame is made or ticked.
  const TDrawArray& DrawArray() const { return FDrawArray; }
  // A copy taken under the lock, safe while frames are made and peaks fall.
  TDrawArray CopyDrawArray();
  const std::vector<int32_t>& ColumnBins() const { return FColumnBin; }
  const std::vector<int32_t>& ColumnEnds() const { return FColumnEnd; }
  const int32_t* Magnitudes() const { return FMagnitudes.data(); }
  const int16_t* FFTData() const { return FFFTData.data(); }

  TNotifyEvent OnNeedData;
  TNotifyEvent OnGainOverflow;
  TNotifyEvent OnPcmOverflow;
  TMMGetXScaleEvent OnGetXScale;

 protected:
  // Composes a frame from the current magnitudes; the drawing layer overrides it and calls
  // ComputeDisplayValues itself. Called under FLock.
  virtual void DrawSpectrum(bool Full);
  // Repaint request from a setter.
  virtual void Invalidate() {}
  // The column runs changed (the drawing rebuilds what depends on them).
  virtual void ColumnsChanged() {}
  // Whether analysed frames would be seen at all.
  virtual bool IsShowing() const { return true; }
  virtual bool InfoShown() const { return false; }
  virtual void EndInfo() {}
  // The data was cleared: a data source that draws on request refills it (after OnNeedData).
  virtual void DataNeeded() {}

  // Turns the magnitudes into the draw array's values and the peak record (under FLock).
  void ComputeDisplayValues();
  void ClearPeaks();
  // The peak rule shared by bar and line kinds: a level that reaches the marker lifts it.
  void LiftPeak(TDrawVal& Run, int32_t Level) const;
  void NeedData();
  // Derived destructors stop the tick first: its callback reaches their overrides.
  void StopTick();

  std::recursive_mutex FLock;
  TDrawArray FDrawArray;
  TPeak FPeak{};
  int32_t FWidth = 0;
  int32_t FHeight = 0;

 private:
  void InitializeData();
  void ResetSmoothing();
  void RecreateTransform();
  void UpdateBytesPerSpectrum();
  void SetupXScale();
  void BuildRuns();
  void SetupScales();
  void SetupLinScales();
  void SetupLogScales();
  void SelectSamples(const uint8_t* Buffer);
  void WindowSamples();
  void TransformToFFTData();
  void ComputeMagnitudes(const int32_t* Given);
  int32_t Smooth(int32_t k, int32_t m);
  int32_t ColumnHeight(int32_t Column, int32_t Bin);
  int32_t DiffOrder() const { return static_cast<int32_t>(FGain) / 2; }
  bool HalfStep() const { return static_cast<int32_t>(FGain) % 2 == 1; }
  void AnalysisChanged();  // mapping, data clear, repaint
  // The tick's call. It never waits for FLock: a thread holding FLock may be waiting for the
  // tick's own lock to resume it. A step it cannot take now is owed to the next call.
  void TickFired();
  bool PeaksUp() const;

  bool FEnabled = true;
  TMMMode FMode = mMono;
  TMMBits FBitLength = b8Bit;
  TMMChannel FChannel = chBoth;
  int32_t FSampleRate = 11025;
  int32_t FRefFreq = 1000;
  TMMSpectrumGain FGain = sgNone;
  int32_t FFFTLength = 0;
  bool FLogFreq = false;
  bool FLogAmp = false;
  TMMFFTWindow FWindow = fwHamming;
  TMMDecayMode FDecayMode = dmNone;
  int32_t FDecay = 1;
  int32_t FVerticalScale = 100;
  int32_t FFrequencyScale = 1;
  int32_t FNumPeaks = 1;
  int32_t FPeakDelay = 20;
  int32_t FPeakSpeed = 0;

  float FFactor = 0.0001f;
  int32_t FAvgLength = 1;
  int32_t FBytesPerSpectrum = 0;
  double FF0 = 1.0;  // lowest frequency shown
  int32_t FScaleShift = 4;
  double FPixelsPerUnit = 0.0;

  PFFTReal FRFFT = nullptr;
  std::vector<int16_t> FFFTData;
  std::vector<int32_t> FWindowTable;
  std::vector<int32_t> FSelected;
  std::vector<float> FInput;
  std::vector<int32_t> FMagnitudes;
  std::vector<float> FDecayState;
  std::vector<int32_t> FRunningSum;
  std::vector<std::vector<int32_t>> FHistory;
  std::vector<int32_t> FLogOffsets;
  int32_t FHistoryIndex = 0;
  int32_t FHistoryCount = 0;

  std::vector<int32_t> FColumnBin;
  std::vector<int32_t> FColumnEnd;
  std::vector<int32_t> FColumnScale;

  std::unique_ptr<TDisplayTick> FTick;
  std::atomic<int32_t> FOwedTicks{0};
  // Set by the tick when it suspends itself, cleared by whoever lifts a peak and resumes it;
  // both under FLock, so a park and a lift never cross.
  mutable std::atomic<bool> FTickParked{false};
};
