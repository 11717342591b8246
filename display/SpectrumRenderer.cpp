/*
 * Composes each spectrum frame off screen into FFrame under the recursive lock FLock, which
 * DrawSpectrum, Frame and the geometry and color setters take. Rebuild sizes FFrame and FUnlit to
 * the control, recomputes spot geometry and zone thresholds, and prerenders the unlit bars into
 * FUnlit. DrawSpectrum then lays down the background, has the analyzer compute column values, and
 * dispatches on the kind to the dot, vertical-line, bar or polyline drawer. These drawers paint
 * through FCanvas, which points at a canvas that exists only during that call. The peak label is
 * updated last and Present hands the frame on.
 */
#include "display/SpectrumRenderer.h"

#include <algorithm>

#include "engine/ValueHelpers.h"

namespace {

// Num / Den rounded half to even, for Num >= 0 and Den > 0; exact where floating point
// would land a hair off a half.
int32_t RoundHalfEven(int64_t Num, int64_t Den) {
  int64_t q = Num / Den;
  // Doubling the remainder tests it against half of Den without a division. Num 250, Den 100 gives
  // q 2 and twice 100, an exact half with q even, so 2 stays; Num 350 gives q 3, odd, so it
  // becomes 4.
  const int64_t twice = 2 * (Num % Den);
  if (twice > Den || (twice == Den && (q & 1) != 0)) ++q;
  // Results above INT32_MAX are clamped rather than wrapped on the narrowing cast.
  return static_cast<int32_t>(std::min<int64_t>(q, INT32_MAX));
}

int32_t ClampRow(int64_t Row, int32_t Height) {
  return static_cast<int32_t>(std::clamp<int64_t>(Row, 0, Height - 1));
}

}  // namespace

// RunTick true uses the shared display tick; false passes an empty factory.
TSpectrumRenderer::TSpectrumRenderer(TComponent* AOwner, bool RunTick)
    : TSpectrumRenderer(AOwner, RunTick ? TDisplayTick::Shared() : TDisplayTick::TFactory()) {}

TSpectrumRenderer::TSpectrumRenderer(TComponent* AOwner, const TDisplayTick::TFactory& MakeTick)
    : TSpectrumAnalyzer(AOwner, MakeTick) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Rebuild runs under the lock so the frame and the unlit image exist before the first draw.
  Rebuild();
}

QImage TSpectrumRenderer::Frame() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // copy() makes a deep copy, so the caller's snapshot is unaffected by the next frame composed
  // into FFrame.
  return FFrame.copy();
}

// ---- setters ----

void TSpectrumRenderer::SetKind(TMMSpectrumKind Value) {
  // The kind decides the units of the thresholds and of the peaks (spots for the bar kinds, pixels
  // for the line kinds), so geometry is rebuilt and held peaks are dropped.
  if (Value == FKind) return;
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FKind = Value;
    Rebuild();
    ClearPeaks();
  }
  Invalidate();
}

void TSpectrumRenderer::SetColorOf(TColor& Field, TColor Value) {
  // Shared by every color setter; only the unlit spots are redrawn here, because active colors are
  // read again on each frame.
  if (Field == Value) return;
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    Field = Value;
    DrawInactiveSpots();
  }
  Invalidate();
}

void TSpectrumRenderer::SetPoint1(int32_t Value) {
  // Values outside 1..100 are ignored, not clamped.
  if (!InMinMax(Value, 1, 100) || Value == FPoint1) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FPoint1 = Value;
  Rebuild();
  Invalidate();
}

void TSpectrumRenderer::SetPoint2(int32_t Value) {
  if (!InMinMax(Value, 1, 100) || Value == FPoint2) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FPoint2 = Value;
  Rebuild();
  Invalidate();
}

void TSpectrumRenderer::SetSpace(int32_t Value) {
  if (!InMinMax(Value, 0, 5) || Value == FSpace) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FSpace = Value;
  Rebuild();
  ClearPeaks();
  Invalidate();
}

void TSpectrumRenderer::SetSpotSpace(int32_t Value) {
  if (!InMinMax(Value, 0, 10) || Value == FSpotSpace) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FSpotSpace = Value;
  Rebuild();
  ClearPeaks();
  Invalidate();
}

void TSpectrumRenderer::SetSpotHeight(int32_t Value) {
  // The upper bound follows the current height: a height of 60 allows spot heights 1..20.
  if (!InMinMax(Value, 1, Max(FHeight / 3, 1)) || Value == FSpotHeight) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FSpotHeight = Value;
  Rebuild();
  ClearPeaks();
  Invalidate();
}

void TSpectrumRenderer::SetDrawInactive(bool Value) {
  // No lock or comparison: DrawBackground reads this flag per frame, so only a repaint is needed.
  FDrawInactive = Value;
  Invalidate();
}

void TSpectrumRenderer::SetInactiveDoted(bool Value) {
  if (Value == FInactiveDoted) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FInactiveDoted = Value;
  // The dotted style is baked into FUnlit, so it is redrawn.
  DrawInactiveSpots();
  Invalidate();
}

void TSpectrumRenderer::SetActiveDoted(bool Value) {
  FActiveDoted = Value;
  Invalidate();
}

void TSpectrumRenderer::SetDrawGrid(bool Value) {
  FDrawGrid = Value;
  Invalidate();
}

void TSpectrumRenderer::SetUseBackGroundDIB(bool Value) {
  FUseBackGroundDIB = Value;
  Invalidate();
}

void TSpectrumRenderer::SetBackGroundDIB(const QImage& Value) {
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Converting once to RGB32 matches the frame format for blitting; a null image clears the
    // background.
    FBackground = Value.isNull() ? QImage() : Value.convertToFormat(QImage::Format_RGB32);
  }
  Invalidate();
}

// ---- geometry ----

void TSpectrumRenderer::ColumnsChanged() { Rebuild(); }

void TSpectrumRenderer::Rebuild() {
  // Images are reallocated only on a size change; FFrame starts filled with the background color
  // and FUnlit is filled by DrawInactiveSpots.
  if (FFrame.width() != FWidth || FFrame.height() != FHeight) {
    FFrame = QImage(FWidth, FHeight, QImage::Format_RGB32);
    FFrame.fill(ColorToRgb(FColor));
    FUnlit = QImage(FWidth, FHeight, QImage::Format_RGB32);
  }
  UpdateGeometry();
  DrawInactiveSpots();
}

void TSpectrumRenderer::UpdateGeometry() {
  const int32_t H = FHeight;
  const int32_t pitch = FSpotHeight + FSpotSpace;
  // The last spot needs no gap after it, hence H + FSpotSpace. H 102, spot height 3, gap 1: pitch
  // 4, 103 / 4 = 25 spots, and the margin is (1 + 102 - 100) / 2 = 1 row to center them.
  FNumSpots = Max((H + FSpotSpace) / pitch, 1);
  FSpotMargin = Max((FSpotSpace + H - pitch * FNumSpots) / 2, 0);
  // Thresholds are in spots for the bar kinds and in pixels otherwise. With Point1 50 and 25
  // spots, 1250 / 100 = 12.5 rounds to 12.
  switch (FKind) {
    case skBars:
    case skPeaks:
      FThreshold1 = RoundHalfEven(int64_t(FPoint1) * FNumSpots, 100);
      FThreshold2 = RoundHalfEven(int64_t(FPoint2) * FNumSpots, 100);
      break;
    case skLines:
    case skVLines:
      FThreshold1 = RoundHalfEven(int64_t(FPoint1) * H, 100);
      FThreshold2 = RoundHalfEven(int64_t(FPoint2) * H, 100);
      break;
    case skDots:
      // Dots compare rows counted from the top, so the threshold is taken from the complement
      // percentage.
      FThreshold1 = RoundHalfEven(int64_t(100 - FPoint1) * H, 100);
      FThreshold2 = RoundHalfEven(int64_t(100 - FPoint2) * H, 100);
      break;
    case skScroll:
      // Scaled to a third of the height, matching the top third the scrolling line is kept in.
      FThreshold1 = RoundHalfEven(int64_t(FPoint1) * H, 300);
      FThreshold2 = RoundHalfEven(int64_t(FPoint2) * H, 300);
      break;
  }
  // The scrolling kind keeps its line in the top third, leaving the rest for the history.
  FBaseline = FKind == skScroll ? H - H / 3 : 1;
}

TSpectrumRenderer::TZoneColors TSpectrumRenderer::Colors(const TColor* Source) const {
  return TZoneColors{{ColorToRgb(Source[0]), ColorToRgb(Source[1]), ColorToRgb(Source[2])}};
}

QRgb TSpectrumRenderer::LevelColor(const TZoneColors& Zones, int32_t Level) const {
  // Comparisons are strict, so a level equal to a threshold keeps the lower zone.
  if (Level > FThreshold2) return Zones.Zone[2];
  if (Level > FThreshold1) return Zones.Zone[1];
  return Zones.Zone[0];
}

// ---- bars ----

void TSpectrumRenderer::FillSpot(TImageCanvas& Canvas, int32_t Spot, int32_t Left, int32_t Width, QRgb Color,
                                 bool Dotted) {
  // Spots are numbered from 1 at the bottom. Height 102, margin 1, spot height 3, gap 1: spot 1
  // covers rows 98..100, spot 2 rows 94..96.
  const int32_t bottom = FHeight - 1 - FSpotMargin - (Spot - 1) * (FSpotHeight + FSpotSpace);
  const int32_t top = bottom - FSpotHeight + 1;
  if (!Dotted) {
    Canvas.FillRect(Left, top, Left + Width, bottom + 1, Color);
    return;
  }
  // The dotted style lights every second row and column, starting at the spot's top-left pixel.
  for (int32_t y = top; y <= bottom; y += 2)
    for (int32_t x = Left; x < Left + Width; x += 2) Canvas.Pixel(x, y, Color);
}

void TSpectrumRenderer::DrawBar(QImage& Image, const TZoneColors& Zones, bool Dotted, int32_t PeakLevel,
                                int32_t Level, int32_t Right, int32_t Left, bool OnlyTopSpot) {
  TImageCanvas canvas(Image);
  // A run is at least one pixel wide; the gap is taken only when the run is wider, half of it on
  // the left. Width 6 with gap 3 becomes Left + 1 and width 3.
  int32_t width = Right - Left;
  if (width <= 0) width = 1;
  if (width > FSpace) {
    Left += FSpace / 2;
    width -= FSpace;
  }
  // The peaks kind lights only the spot at the current level.
  if (OnlyTopSpot) {
    if (Level >= 1) FillSpot(canvas, Level, Left, width, LevelColor(Zones, Level), Dotted);
  } else {
    for (int32_t k = 1; k <= Level; ++k) FillSpot(canvas, k, Left, width, LevelColor(Zones, k), Dotted);
  }
  // Held peaks show as up to NumPeaks spots counting down from PeakLevel, never below spot 1:
  // PeakLevel 10 with 3 peaks lights spots 10, 9 and 8.
  if (NumPeaks() > 0 && PeakLevel > Level) {
    const int32_t lowest = PeakLevel - Min(PeakLevel, NumPeaks());
    for (int32_t k = PeakLevel; k > lowest; --k) FillSpot(canvas, k, Left, width, LevelColor(Zones, k), Dotted);
  }
}

void TSpectrumRenderer::DrawInactiveSpots() {
  // Skipped when the kind is not a bar kind, a custom bar drawer is set, loading is in progress,
  // or Rebuild has not yet allocated FUnlit. Every run is drawn fully lit in inactive colors with
  // no peak.
  if (!BarKind() || OnDrawBar || IsLoading() || FUnlit.isNull()) return;
  TImageCanvas(FUnlit).Fill(ColorToRgb(FColor));
  const TZoneColors zones = Colors(FInactiveColor);
  for (const TDrawVal& run : FDrawArray) {
    if (run.Left < 0) break;
    DrawBar(FUnlit, zones, FInactiveDoted, 0, FNumSpots, run.Right, run.Left, false);
  }
}

void TSpectrumRenderer::DrawBars() {
  // A custom drawer gets levels in pixels; the built-in bars use spots.
  const int32_t levels = OnDrawBar ? FHeight : FNumSpots;
  const TZoneColors zones = Colors(Enabled() ? FBarColor : FInactiveColor);
  for (TDrawVal& run : FDrawArray) {
    if (run.Left < 0) break;
    // This equals Value * levels / FHeight plus one half, rounded half to even: Value 50, 25
    // spots, height 100 gives 2600 / 200 = 13 spots, then clamped to 0..levels.
    const int32_t level =
        MinMax(RoundHalfEven(2 * int64_t(run.Value) * levels + FHeight, 2 * int64_t(FHeight)), 0, levels);
    LiftPeak(run, level);
    // A custom drawer gets the whole column rectangle of the frame and paints it itself.
    if (OnDrawBar)
      OnDrawBar(this, FFrame, run.Peak, level, QRect(run.Left, 0, run.Right - run.Left, FHeight));
    else
      DrawBar(FFrame, zones, FActiveDoted, run.Peak, level, run.Right, run.Left, FKind == skPeaks);
  }
}

// ---- dots and vertical lines ----

void TSpectrumRenderer::DrawDots() {
  const TZoneColors zones = Colors(FBarColor);
  for (const TDrawVal& run : FDrawArray) {
    if (run.Left < 0) break;
    // Rows count from the top, so a value v lands on row H - v - 1. Height 100, Point2 85 gives
    // Threshold2 15; a value of 90 sits on row 9, at or above 15, so it takes the top zone.
    const int32_t y = ClampRow(int64_t(FHeight) - run.Value - 1, FHeight);
    QRgb color;
    // When disabled, only the first inactive color is used.
    if (!Enabled())
      color = ColorToRgb(FInactiveColor[0]);
    else if (y <= FThreshold2)
      color = zones.Zone[2];
    else if (y > FThreshold1)
      color = zones.Zone[0];
    else
      color = zones.Zone[1];
    FCanvas->FillRect(run.Left, y, run.Right, y + 1, color);
  }
}

void TSpectrumRenderer::DrawVLines() {
  const int32_t H = FHeight;
  const TZoneColors zones = Colors(FBarColor);
  for (const TDrawVal& run : FDrawArray) {
    if (run.Left < 0) break;
    int32_t v = ClampRow(run.Value, H);
    // The line is centered vertically. H 100, v 40: m 70, so rows 29 up to but not including 71
    // are filled.
    const int32_t m = (H + v) / 2;
    int32_t top = H - m - 1, bottom = m + 1;
    int32_t left = run.Left, width = Max(run.Right - run.Left, 1);
    if (width > FSpace) {
      left += FSpace / 2;
      width -= FSpace;
    }
    const int32_t right = left + width;
    if (!Enabled()) {
      FCanvas->FillRect(left, top, right, bottom, ColorToRgb(FInactiveColor[0]));
      continue;
    }
    // Zones are painted outermost first: the full extent in the top color, then shrunk by half the
    // excess at each end for the next zone, so the ends of a tall line carry the higher zone
    // colors.
    if (v > FThreshold2) {
      FCanvas->FillRect(left, top, right, bottom, zones.Zone[2]);
      top += (v - FThreshold2) / 2;
      bottom -= (v - FThreshold2) / 2;
      v = FThreshold2;
    }
    if (v > FThreshold1) {
      FCanvas->FillRect(left, top, right, bottom, zones.Zone[1]);
      top += (v - FThreshold1) / 2;
      bottom -= (v - FThreshold1) / 2;
    }
    FCanvas->FillRect(left, top, right, bottom, zones.Zone[0]);
  }
}

// ---- lines ----

void TSpectrumRenderer::PointedLineTo(int32_t X, int32_t Y, bool Dotted) {
  const TZoneColors zones = Colors(FBarColor);
  const QRgb inactive = ColorToRgb(FInactiveColor[0]);
  const bool enabled = Enabled();
  const int32_t floor = FHeight - FBaseline;
  // Each pixel's color is chosen from its height above the baseline, so one segment can cross
  // zones.
  FCanvas->LineTo(X, Y, Dotted, [&](int, int y) { return enabled ? LevelColor(zones, floor - y) : inactive; });
}

void TSpectrumRenderer::Polyline(bool UsePeaks, int32_t Base, bool Dotted) {
  // An empty array or one that starts with the terminator draws nothing.
  if (FDrawArray.empty() || FDrawArray[0].Left < 0) return;
  const auto rowOf = [&](const TDrawVal& run) {
    return ClampRow(int64_t(FHeight) - (UsePeaks ? run.Peak : run.Value) - Base, FHeight);
  };
  int32_t y = rowOf(FDrawArray[0]);
  // The line starts at the left edge at the first run's height, passes each run's midpoint, and
  // ends at FWidth at the last height, so it spans the full width.
  FCanvas->MoveTo(0, y);
  for (const TDrawVal& run : FDrawArray) {
    if (run.Left < 0) break;
    y = rowOf(run);
    PointedLineTo(run.Left + (run.Right - run.Left) / 2, y, Dotted);
  }
  PointedLineTo(FWidth, y, Dotted);
}

void TSpectrumRenderer::DrawLines() {
  const bool scroll = FKind == skScroll;
  Polyline(false, FBaseline, scroll);
  // The scrolling kind draws dotted and has no peak line.
  if (scroll || NumPeaks() < 1) return;
  for (TDrawVal& run : FDrawArray) {
    if (run.Left < 0) break;
    // The line kinds keep peaks in pixels, so the raw value feeds the peak.
    LiftPeak(run, run.Value);
  }
  Polyline(true, FBaseline, false);
}

// ---- the frame ----

void TSpectrumRenderer::DrawBackground(bool Full) {
  const QRgb background = ColorToRgb(FColor);
  // The scrolling kind repaints the whole background only on a full draw; otherwise the existing
  // image moves down SCROLLDISTANCE rows and only the freed top band is cleared, which keeps the
  // history.
  if (Full || FKind != skScroll) {
    if (OnDrawBar || FKind == skScroll) {
      if (OnClearBackground)
        OnClearBackground(this, FFrame, QRect(0, 0, FWidth, FHeight));
      else
        FCanvas->Fill(background);
    } else if (BarKind() && FDrawInactive) {
      // FUnlit already carries the background fill, so it replaces the fill rather than going over
      // it.
      FCanvas->Blit(FUnlit);
    } else {
      FCanvas->Fill(background);
      if (FUseBackGroundDIB && !FBackground.isNull()) FCanvas->Blit(FBackground);
    }
  }
  if (!Full && FKind == skScroll) {
    FCanvas->ScrollDown(SCROLLDISTANCE);
    FCanvas->FillRect(0, 0, FWidth, SCROLLDISTANCE, background);
  }
}

void TSpectrumRenderer::DrawGridLines() {
  const QRgb color = ColorToRgb(FGridColor);
  // Grid lines at quarters: a width of 200 gives columns 50, 100 and 150, each dotted every second
  // pixel.
  for (int32_t i = 1; i < 4; ++i) {
    const int32_t x = FWidth * i / 4, y = FHeight * i / 4;
    for (int32_t r = 0; r < FHeight; r += 2) FCanvas->Pixel(x, r, color);
    for (int32_t c = 0; c < FWidth; c += 2) FCanvas->Pixel(c, y, color);
  }
}

void TSpectrumRenderer::UpdatePeakLabel() {
  // The label needs DisplayPeak and a peak more than 5 pixels high; 440 Hz reads as "440.0 Hz"
  // once trimmed.
  FPeakLabel.Show = FDisplayPeak && FPeak.Max > 5;
  if (!FPeakLabel.Show) return;
  const TPeak peak = GetPeak();
  FPeakLabel.Text = QString::asprintf("%7.1f Hz", double(peak.Freq)).trimmed();
  FPeakLabel.Column = peak.Column;
  FPeakLabel.Height = peak.Max;
}

void TSpectrumRenderer::DrawSpectrum(bool Full) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Reset before this frame's values are computed.
  FPeak.Max = 0;
  FPeak.Bin = 0;
  // Catches a resize since the last Rebuild.
  if (FFrame.width() != FWidth || FFrame.height() != FHeight) Rebuild();
  TImageCanvas canvas(FFrame);
  // FCanvas points at a stack object and is cleared before returning, so no drawer can use it
  // outside this call.
  FCanvas = &canvas;
  DrawBackground(Full);
  ComputeDisplayValues();
  // The grid goes under the data; the scrolling kind never gets one.
  if (FKind != skScroll && FDrawGrid) DrawGridLines();
  switch (FKind) {
    case skDots: DrawDots(); break;
    case skVLines: DrawVLines(); break;
    case skBars:
    case skPeaks: DrawBars(); break;
    case skLines:
    case skScroll: DrawLines(); break;
  }
  FCanvas = nullptr;
  UpdatePeakLabel();
  // Present runs while FLock is still held.
  Present();
}
