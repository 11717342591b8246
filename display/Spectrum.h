#pragma once
// The spectrum display control. Frames are composed on whatever thread delivers the audio and
// handed to the main thread as a finished picture, so the screen never shows half a frame and
// the audio thread never waits for a paint.
#include <QImage>
#include <QWidget>
#include <atomic>
#include <mutex>

#include "display/SpectrumRenderer.h"
#include "dsp/SpectrumTarget.h"

// Fed by the connector through the engine's display interface, or drawn on request by the
// equalizer's preview (the spectrum target).
class TMMSpectrum : public QWidget, public TSpectrumRenderer, public TMMSpectrumTarget {
 public:
  explicit TMMSpectrum(QWidget* Parent = nullptr, bool RunTick = true);
  ~TMMSpectrum() override;

  // The display feed.
  int32_t RefreshSize() const override { return BytesPerSpectrum(); }
  // A format the analysis cannot read raises EMMSpectrumError.
  void SetPCMFormat(const TWaveFormatEx* Format) override;
  // A slice shorter than one analysis block is ignored; of a longer one the first block is used.
  void RefreshPCMData(const void* Data, int32_t Bytes) override;
  using TSpectrumAnalyzer::RefreshPCMData;
  void ResetData() override { TSpectrumAnalyzer::ResetData(); }
  void SetWindow(TMMFFTWindow Value) override { TSpectrumAnalyzer::SetWindow(Value); }

  bool DrawAmpScale() const { return FDrawAmpScale; }
  void SetDrawAmpScale(bool Value);
  bool DrawFreqScale() const { return FDrawFreqScale; }
  void SetDrawFreqScale(bool Value);
  TColor ScaleTextColor() const { return FScaleTextColor; }
  void SetScaleTextColor(TColor Value) { FScaleTextColor = Value; update(); }
  TColor ScaleLineColor() const { return FScaleLineColor; }
  void SetScaleLineColor(TColor Value) { FScaleLineColor = Value; update(); }
  bool ShowInfo() const { return FShowInfo; }
  void SetShowInfo(bool Value) { FShowInfo = Value; }

  // The drawing area inside the control.
  QRect DrawingArea() const;
  // The picture the screen shows (a copy).
  QImage ShownFrame();
  // Frames handed to the screen so far.
  int64_t FramesPresented() const { return FPresented.load(); }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  // With ShowInfo, holding a mouse button shows the frequency and amplitude under the pointer;
  // analysis pauses meanwhile.
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

  void Present() override;
  void Invalidate() override;
  bool IsShowing() const override { return FShowing.load(); }
  void DataNeeded() override { TMMSpectrumTarget::NeedData(); }
  bool InfoShown() const override { return FInfoShown.load(); }
  void EndInfo() override;

 private:
  void UpdateArea();
  void PaintScales(class QPainter& Painter);
  void PaintPeakLabel(class QPainter& Painter, const TPeakLabel& Label);
  void PaintInfo(class QPainter& Painter);

  bool FDrawAmpScale = false;
  bool FDrawFreqScale = false;
  TColor FScaleTextColor = clBlack;
  TColor FScaleLineColor = clBlack;
  bool FShowInfo = true;

  std::mutex FShowLock;  // guards FShown and FShownLabel
  QImage FShown;
  TPeakLabel FShownLabel;
  std::atomic<bool> FUpdatePending{false};
  std::atomic<bool> FShowing{false};
  std::atomic<int64_t> FPresented{0};
  std::atomic<bool> FInfoShown{false};
  QPoint FInfoPoint;
};
