/*
 * Keeps the slider's value in FRaw within MinValue..MaxValue and maps it to a thumb rectangle in
 * whole pixels, which both painting and clicks use. Every value change goes through SetRaw, which
 * repaints only when the thumb moves or a glyph handler is set, then fires OnChange. Setters that
 * alter the mapping read Position first and apply it again afterwards, so the shown position
 * survives them. The mouse either jumps to a clicked point or drags relative to the press point,
 * with OnTrack per change and OnTrackEnd on the left-button release.
 */
#include "skin/BitmapSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "skin/SliderMath.h"

TMMBitmapSlider::TMMBitmapSlider(QWidget* Parent) : TMMCustomBitmapListControl(Parent) { resize(40, 200); }

void TMMBitmapSlider::SetBitmapThumbIndex(int Value) {
  // -1 means no thumb, and any lower index is folded into it; ThumbBitmap treats an index past the
  // list's end as no thumb too.
  FBitmapThumbIndex = std::max(Value, -1);
  BitmapChanged();
}

void TMMBitmapSlider::SetNumGlyphs(int Value) {
  // The track strip is cut into this many equal frames, so the floor of 1 keeps BitmapChanged and
  // paintEvent from dividing by zero.
  FNumGlyphs = std::max(Value, 1);
  BitmapChanged();
}

void TMMBitmapSlider::SetNumThumbGlyphs(int Value) {
  FNumThumbGlyphs = std::max(Value, 1);
  BitmapChanged();
}

void TMMBitmapSlider::SetAutoSize(bool Value) {
  FAutoSize = Value;
  BitmapChanged();
}

void TMMBitmapSlider::SetOrientation(TMMOrientation Value) {
  FOrientation = Value;
  BitmapChanged();
}

void TMMBitmapSlider::SetMargin(int Value) {
  FMargin = std::clamp(Value, 0, 25);
  update();
}

// A new range or scale can move the thumb while FRaw stays equal, and SetRaw then returns early,
// so the repaint is forced here.
void TMMBitmapSlider::ApplyPosition(int OldPosition) {
  SetPosition(OldPosition);
  update();
}

void TMMBitmapSlider::SetMinMax(int Min, int Max) {
  const int Old = Position();
  FMinValue = Min;
  // Outside loading the range keeps at least one step, so SetMinMax(5, 3) stores 5..6. While
  // streaming in, Max may arrive before Min, so it is kept as given until Loaded applies the rule.
  FMaxValue = IsLoading() ? Max : std::max(Max, Min + 1);
  ApplyPosition(Old);
}

void TMMBitmapSlider::SetLogarithmic(bool Value) {
  if (Value == FLogarithmic) return;
  const int Old = Position();
  FLogarithmic = Value;
  ApplyPosition(Old);
}

void TMMBitmapSlider::SetSensitivity(int Value) {
  const int Old = Position();
  FSensitivity = std::clamp(Value, -96, -10);
  ApplyPosition(Old);
}

void TMMBitmapSlider::Loaded() {
  TComponent::Loaded();
  SetMinMax(FMinValue, FMaxValue);
  BitmapChanged();
}

int TMMBitmapSlider::Position() const {
  // In logarithmic mode FRaw is the linear place of the thumb and Position is the value read off
  // the decibel curve; in linear mode both are the same number.
  return FLogarithmic ? LogRawToPosition(FRaw, FMinValue, FMaxValue, FSensitivity) : FRaw;
}

void TMMBitmapSlider::SetPosition(int Value) {
  SetRaw(FLogarithmic ? LogPositionToRaw(Value, FMinValue, FMaxValue, FSensitivity)
                      : std::clamp(Value, FMinValue, std::max(FMinValue, FMaxValue)));
}

void TMMBitmapSlider::SetRaw(int Value) {
  // std::clamp needs the low bound not above the high one; the inner max ensures this while
  // loading leaves Max below Min.
  Value = std::clamp(Value, FMinValue, std::max(FMinValue, FMaxValue));
  if (Value == FRaw) return;
  const QRect Before = ThumbRect();
  FRaw = Value;
  // The thumb moves by whole pixels: a position the picture cannot show (a song's milliseconds,
  // twenty times a second) is not worth a repaint. A glyph chosen by a handler may follow the
  // value itself.
  if (ThumbRect() != Before || OnGetGlyphIndex || OnGetThumbGlyphIndex) update();
  if (OnChange) OnChange(this);
}

const TBitmap* TMMBitmapSlider::ThumbBitmap() const {
  const TMMBitmapList* List = BitmapList();
  if (!List || FBitmapThumbIndex < 0 || FBitmapThumbIndex >= List->Count()) return nullptr;
  return List->Get(FBitmapThumbIndex);
}

int TMMBitmapSlider::ThumbWidth() const {
  const TBitmap* Thumb = ThumbBitmap();
  return Thumb ? Thumb->Width() / FNumThumbGlyphs : 0;
}

int TMMBitmapSlider::ThumbHeight() const {
  const TBitmap* Thumb = ThumbBitmap();
  return Thumb ? Thumb->Height() : 0;
}

int TMMBitmapSlider::FreeLength() const {
  return FOrientation == orHorizontal ? width() - ThumbWidth() - 2 * FMargin : height() - ThumbHeight() - 2 * FMargin;
}

QRect TMMBitmapSlider::ThumbRect() const {
  const int TW = ThumbWidth(), TH = ThumbHeight();
  const int Range = std::max(FMaxValue - FMinValue, 1);
  // With range 0..10, FRaw 5 and a free length of 176, the offset is 88, so a horizontal thumb
  // with margin 2 sits at x 90. The range floor of 1 avoids dividing by zero.
  const int Offset = RoundEven(static_cast<double>(FRaw - FMinValue) * FreeLength() / Range);
  if (FOrientation == orHorizontal) {
    const int X = std::clamp(Offset + FMargin, 0, std::max(width() - TW - FMargin, 0));
    return QRect(X, (height() + 1) / 2 - (TH + 1) / 2, TW, TH);
  }
  const int Y = std::clamp(height() - Offset - TH - FMargin, 0, std::max(height() - TH - FMargin, 0));
  return QRect((width() + 1) / 2 - (TW + 1) / 2, Y, TW, TH);
}

void TMMBitmapSlider::BitmapChanged() {
  const TBitmap* Track = GetBitmap();
  // A horizontal track stacks its frames vertically and a vertical one side by side, and the
  // control takes one frame's size. Sizing waits until loading is over.
  if (FAutoSize && Track && !IsLoading()) {
    if (FOrientation == orHorizontal)
      resize(Track->Width(), Track->Height() / FNumGlyphs);
    else
      resize(Track->Width() / FNumGlyphs, Track->Height());
  }
  update();
}

void TMMBitmapSlider::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  if (const TBitmap* Track = GetBitmap()) {
    int Index = 0;
    if (OnGetGlyphIndex) OnGetGlyphIndex(this, Index);
    Index = std::clamp(Index, 0, FNumGlyphs - 1);
    const bool Across = FOrientation == orHorizontal;
    const int W = Across ? Track->Width() : Track->Width() / FNumGlyphs;
    const int H = Across ? Track->Height() / FNumGlyphs : Track->Height();
    DrawBitmapTransparent(Painter, 0, 0, Track->Image(), QRect(Across ? 0 : Index * W, Across ? Index * H : 0, W, H));
  }
  if (const TBitmap* Thumb = ThumbBitmap()) {
    int Index = 0;
    // The default thumb frame is 1 when disabled if there are two frames, 2 while dragging if
    // there are three, else 0. A handler may still override it before the clamp.
    if (FNumThumbGlyphs >= 2 && !isEnabled()) Index = 1;
    if (FNumThumbGlyphs >= 3 && isEnabled() && FDragging) Index = 2;
    if (OnGetThumbGlyphIndex) OnGetThumbGlyphIndex(this, Index);
    Index = std::clamp(Index, 0, FNumThumbGlyphs - 1);
    const QRect R = ThumbRect();
    DrawBitmapTransparent(Painter, R.x(), R.y(), Thumb->Image(), QRect(Index * R.width(), 0, R.width(), R.height()));
  }
}

int TMMBitmapSlider::PointToValue(const QPoint& Where) const {
  const double Range = static_cast<double>(FMaxValue) - FMinValue;
  double Value;
  if (FOrientation == orHorizontal) {
    // Clicks span the whole length minus the thumb, without margins, and centre the thumb on the
    // pointer. For example, width 200, thumb 20, range 0..10 and x 100 give (100 − 10) / 180 × 10
    // = 5.
    const int Span = width() - ThumbWidth();
    if (Span <= 0) return FRaw;
    Value = (Where.x() - ThumbWidth() / 2) / static_cast<double>(Span) * Range + FMinValue;
  } else {
    const int Span = height() - ThumbHeight();
    if (Span <= 0) return FRaw;
    Value = (height() - Where.y() - (ThumbHeight() - ThumbHeight() / 2)) / static_cast<double>(Span) * Range +
            FMinValue;
  }
  return std::clamp(RoundEven(std::clamp(Value, -2e9, 2e9)), FMinValue, FMaxValue);
}

void TMMBitmapSlider::Track() {
  FTracked = true;
  if (OnTrack) OnTrack(this);
}

void TMMBitmapSlider::mousePressEvent(QMouseEvent* Event) {
  const QPoint Where = Event->position().toPoint();
  if (Event->button() == Qt::LeftButton && isEnabled()) {
    if (ThumbRect().contains(Where)) {
      FDragging = true;
      FSavedCursor = cursor();
      setCursor(FHandCursor ? Qt::PointingHandCursor : FThumbCursor);
      FPressCoord = FOrientation == orVertical ? Where.y() : Where.x();
      FPressRaw = FRaw;
      update();
    } else {
      SetRaw(PointToValue(Where));
      Track();
    }
  }
  FireMouseDown(Event);
}

void TMMBitmapSlider::mouseMoveEvent(QMouseEvent* Event) {
  if (FDragging && (Event->buttons() & Qt::LeftButton)) {
    const QPoint Where = Event->position().toPoint();
    const int L = FreeLength();
    if (L > 0) {
      // Vertical sliders grow upward, so the pointer's travel counts upward too.
      const int Moved = FOrientation == orVertical ? FPressCoord - Where.y() : Where.x() - FPressCoord;
      // The delta is taken from the press, not the last move, so rounding never accumulates. Range
      // 0..10, free length 176 and 44 pixels moved give 2.5, which rounds to even 2.
      const double Delta = static_cast<double>(Moved) * (static_cast<double>(FMaxValue) - FMinValue) / L;
      const int Old = FRaw;
      SetRaw(static_cast<int>(std::clamp<double>(FPressRaw + RoundEven(std::clamp(Delta, -2e9, 2e9)), FMinValue, FMaxValue)));
      if (FRaw != Old) Track();
    }
  }
  FireMouseMove(Event);
}

void TMMBitmapSlider::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) {
    if (FDragging) {
      FDragging = false;
      setCursor(FSavedCursor);
      update();
    }
    // A jump click, or a drag that changed the value, ends with one OnTrackEnd; a drag that never
    // moved the value ends without it.
    if (FTracked) {
      FTracked = false;
      if (OnTrackEnd) OnTrackEnd(this);
    }
  }
  FireMouseUp(Event);
}

TMMBitmapSlider* CreateBitmapSlider(QWidget* Parent, TMMBitmapList* List, int Track, int Thumb, QRect Where,
                                    TMMOrientation Orientation, int Min, int Max, int Position) {
  auto* slider = new TMMBitmapSlider(Parent);
  slider->SetOrientation(Orientation);
  slider->SetBitmapList(List);
  slider->SetBitmapIndex(Track);
  slider->SetBitmapThumbIndex(Thumb);
  slider->SetBounds(Where.x(), Where.y(), Where.width(), Where.height());
  // The range is set before the position, otherwise Position would be clamped to the default
  // 0..10.
  slider->SetMinMax(Min, Max);
  slider->SetPosition(Position);
  return slider;
}
