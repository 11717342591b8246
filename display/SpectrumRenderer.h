#pragma once
// The drawing half of the spectrum display: composes each frame off screen in a 32-bit image
// on the thread that delivers the data. Showing the frame is left to Present.
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

#include "display/ImageCanvas.h"
#include "display/SpectrumAnalyzer.h"

using TMMDrawBarEvent =
    std::function<void(TComponent* Sender, QImage& Canvas, int32_t PeakLevel, int32_t Level, const QRect& Rect)>;
using TMMClearBackgroundEvent = std::function<void(TComponent* Sender, QImage& Canvas, const QRect& Rect)>;

// The text written at the strongest column, placed by whoever shows the frame.
struct TPeakLabel {
  bool Show = false;
  QString Text;
  int32_t Column = 0;
  int32_t Height = 0;
};

class TSpectrumRenderer : public TSpectrumAnalyzer {
 public:
  static constexpr int32_t SCROLLDISTANCE = 2;

  explicit TSpectrumRenderer(TComponent* AOwner = nullptr, bool RunTick = true);
  TSpectrumRenderer(TComponent* AOwner, const TDisplayTick::TFactory& MakeTick);

  // Composes and shows one frame: Full after a repaint request, not Full after each block.
  void DrawSpectrum(bool Full) override;
  // A copy of the last composed frame.
  QImage Frame();

  TMMSpectrumKind Kind() const { return FKind; }
  void SetKind(TMMSpectrumKind Value);
  bool DisplayPeak() const { return FDisplayPeak; }
  void SetDisplayPeak(bool Value) { FDisplayPeak = Value; }

  TColor Bar1Color() const { return FBarColor[0]; }
  TColor Bar2Color() const { return FBarColor[1]; }
  TColor Bar3Color() const { return FBarColor[2]; }
  void SetBar1Color(TColor Value) { SetColorOf(FBarColor[0], Value); }
  void SetBar2Color(TColor Value) { SetColorOf(FBarColor[1], Value); }
  void SetBar3Color(TColor Value) { SetColorOf(FBarColor[2], Value); }
  TColor Inactive1Color() const { return FInactiveColor[0]; }
  TColor Inactive2Color() const { return FInactiveColor[1]; }
  TColor Inactive3Color() const { return FInactiveColor[2]; }
  void SetInactive1Color(TColor Value) { SetColorOf(FInactiveColor[0], Value); }
  void SetInactive2Color(TColor Value) { SetColorOf(FInactiveColor[1], Value); }
  void SetInactive3Color(TColor Value) { SetColorOf(FInactiveColor[2], Value); }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { SetColorOf(FColor, Value); }
  TColor GridColor() const { return FGridColor; }
  void SetGridColor(TColor Value) { SetColorOf(FGridColor, Value); }

  int32_t Point1() const { return FPoint1; }
  void SetPoint1(int32_t Value);
  int32_t Point2() const { return FPoint2; }
  void SetPoint2(int32_t Value);
  int32_t Space() const { return FSpace; }
  void SetSpace(int32_t Value);
  int32_t SpotSpace() const { return FSpotSpace; }
  void SetSpotSpace(int32_t Value);
  int32_t SpotHeight() const { return FSpotHeight; }
  void SetSpotHeight(int32_t Value);
  bool DrawInactive() const { return FDrawInactive; }
  void SetDrawInactive(bool Value);
  bool InactiveDoted() const { return FInactiveDoted; }
  void SetInactiveDoted(bool Value);
  bool ActiveDoted() const { return FActiveDoted; }
  void SetActiveDoted(bool Value);
  bool DrawGrid() const { return FDrawGrid; }
  void SetDrawGrid(bool Value);
  bool UseBackGroundDIB() const { return FUseBackGroundDIB; }
  void SetUseBackGroundDIB(bool Value);
  void SetBackGroundDIB(const QImage& Value);

  // Spot geometry and zone thresholds of the current kind and size.
  int32_t NumSpots() const { return FNumSpots; }
  int32_t Threshold1() const { return FThreshold1; }
  int32_t Threshold2() const { return FThreshold2; }

  TMMDrawBarEvent OnDrawBar;
  TMMClearBackgroundEvent OnClearBackground;

 protected:
  void ColumnsChanged() override;
  // Hands the composed frame on to the screen (called under FLock).
  virtual void Present() {}

  // The frame as last composed and the label to write on it.
  QImage FFrame;
  TPeakLabel FPeakLabel;

 private:
  struct TZoneColors {
    QRgb Zone[3];
  };

  void SetColorOf(TColor& Field, TColor Value);
  void Rebuild();
  void UpdateGeometry();
  void DrawInactiveSpots();
  bool BarKind() const { return FKind == skBars || FKind == skPeaks; }
  TZoneColors Colors(const TColor* Source) const;
  QRgb LevelColor(const TZoneColors& Colors, int32_t Level) const;
  void DrawBackground(bool Full);
  void DrawGridLines();
  void DrawDots();
  void DrawVLines();
  void DrawBars();
  void DrawLines();
  void Polyline(bool UsePeaks, int32_t Base, bool Dotted);
  void PointedLineTo(int32_t X, int32_t Y, bool Dotted);
  void DrawBar(QImage& Image, const TZoneColors& Colors, bool Dotted, int32_t PeakLevel, int32_t Level,
               int32_t Right, int32_t Left, bool OnlyTopSpot);
  void FillSpot(TImageCanvas& Canvas, int32_t Spot, int32_t Left, int32_t Width, QRgb Color, bool Dotted);
  void UpdatePeakLabel();

  TMMSpectrumKind FKind = skBars;
  bool FDisplayPeak = false;
  TColor FBarColor[3] = {clAqua, clAqua, clRed};
  TColor FInactiveColor[3] = {clTeal, clTeal, clMaroon};
  TColor FColor = clBlack;
  TColor FGridColor = clGray;
  int32_t FPoint1 = 50;
  int32_t FPoint2 = 85;
  int32_t FSpace = 1;
  int32_t FSpotSpace = 1;
  int32_t FSpotHeight = 1;
  bool FDrawInactive = true;
  bool FInactiveDoted = false;
  bool FActiveDoted = false;
  bool FDrawGrid = false;
  bool FUseBackGroundDIB = false;
  QImage FBackground;

  int32_t FNumSpots = 1;
  int32_t FSpotMargin = 0;
  int32_t FThreshold1 = 0;
  int32_t FThreshold2 = 0;
  int32_t FBaseline = 1;
  QImage FUnlit;
  TImageCanvas* FCanvas = nullptr;  // the frame's canvas while a frame is composed
};
