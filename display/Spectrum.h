#pragma once
// The spectrum display control. Frames are composed on whatever thread delivers the audio and
// handed to the main thread as a finished picture, so the screen never shows half a frame and
// the audio thread never waits for a paint.
#include <QImage>
#include <QWidget>
#include <atomic>
#include <mutex>

#include "display/SpectrumRenderer.h"
#include "engine/DisplayFeed.h"

class TMMSpectrum : public QWidget, public TSpectrumRenderer, public TMMDisplayFeed {
 public:
  explicit TMMSpectrum(QWidget* Parent = nullptr, bool RunTick = true);
  ~TMMSpectrum() override;

  // The display feed.
  int32_t RefreshSize() const override { return BytesPerSpectrum(); }
  void SetPCMWaveFormat(const TPCMWaveFormat& Format) override { TSpectrumAnalyzer::SetPCMWaveFormat(Format); }
  void RefreshPCMData(const void* Buffer) override { TSpectrumAnalyzer::RefreshPCMData(Buffer); }
  void ResetData() override { TSpectrumAnalyzer::ResetData(); }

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
