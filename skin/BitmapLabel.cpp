/*
 * Sizes and draws the label from the font bitmap's cell size, one cell per character with
 * CharSpace between cells. AdjustSize picks FNumChars from the caption or from the current width,
 * and SetWidthFromChars turns that count back into a width. The timer moves FCurrentStep one
 * character per tick.
 */
#include "skin/BitmapLabel.h"

#include <QPainter>
#include <algorithm>

#include "skin/BitmapFont.h"

TMMBitmapLabel::TMMBitmapLabel(QWidget* Parent) : TMMCustomBitmapListControl(Parent) {
  resize(11, 13);
  FTimer.setInterval(FScrollSpeed);
  QObject::connect(&FTimer, &QTimer::timeout, [this] { TimerTick(); });
}

int TMMBitmapLabel::CellWidth() const {
  const TBitmap* Font = GetBitmap();
  return Font ? Font->Width() / kFontColumns : 0;
}

int TMMBitmapLabel::CellHeight() const {
  const TBitmap* Font = GetBitmap();
  return Font ? Font->Height() / kFontRows : 0;
}

void TMMBitmapLabel::SetCaption(const QString& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  if (FAutoSize) AdjustSize();
  update();
  if (OnChange) OnChange(this);
}

void TMMBitmapLabel::SetNumChars(int Value) {
  Value = std::max(Value, 0);
  if (Value == FNumChars) return;
  FNumChars = Value;
  // Re-deriving the count from the old width would undo the change: the width follows instead.
  if (!FAutoSize) SetWidthFromChars();
  update();
}

void TMMBitmapLabel::SetCharSpace(int Value) {
  Value = std::max(Value, 0);
  if (Value == FCharSpace) return;
  FCharSpace = Value;
  AdjustSize();
  update();
}

void TMMBitmapLabel::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  AdjustSize();
}

void TMMBitmapLabel::SetColor(TColor Value) {
  FColor = Value;
  update();
}

void TMMBitmapLabel::SetScrollSpeed(int Value) {
  // Clamped to 1 so the timer always has a positive interval.
  FScrollSpeed = std::max(Value, 1);
  FTimer.setInterval(FScrollSpeed);
}

void TMMBitmapLabel::SetStartStep(int Value) {
  // A value equal to the caption length is accepted; it shows only blanks.
  if (Value < 0 || Value > CaptionLength()) return;
  FStartStep = Value;
  SetCurrentStep(Value);
}

void TMMBitmapLabel::SetCurrentStep(int Value) {
  if (Value < 0 || Value > CaptionLength()) return;
  FCurrentStep = Value;
  update();
}

void TMMBitmapLabel::SetAutoScroll(bool Value) {
  FAutoScroll = Value;
  FCurrentStep = FStartStep;
  if (Value)
    Start();
  else
    Stop();
  update();
}

void TMMBitmapLabel::Start() {
  if (FTimer.isActive()) return;
  // A scroll that ran to its end starts over instead of stepping into blank space.
  if (FScrollDirection == sdLeft ? FCurrentStep >= CaptionLength() : FCurrentStep < 1) FCurrentStep = FStartStep;
  if (OnBegin) OnBegin(this);
  FTimer.start();
}

void TMMBitmapLabel::Stop() { FTimer.stop(); }

void TMMBitmapLabel::TimerTick() {
  // A tick that arrives after Stop is ignored.
  if (!FTimer.isActive()) return;
  // With sdLeft and caption HELLO from step 0, the fifth tick reaches 5, the end; sdRight counts
  // down instead and ends when the step drops below 1.
  FCurrentStep += FScrollDirection == sdLeft ? 1 : -1;
  if (isVisible()) update();
  const bool More = FScrollDirection == sdLeft ? FCurrentStep < CaptionLength() : FCurrentStep >= 1;
  if (More) {
    if (OnStep) OnStep(this);
    return;
  }
  if (FAutoScroll)
    FCurrentStep = FStartStep;
  else
    FTimer.stop();
  if (OnEnd) OnEnd(this);
}

void TMMBitmapLabel::Loaded() {
  // AdjustSize returns early while loading, so the size is fixed here once all properties are in.
  TComponent::Loaded();
  AdjustSize();
}

void TMMBitmapLabel::BitmapChanged() {
  AdjustSize();
  update();
}

void TMMBitmapLabel::SetWidthFromChars() {
  const int Cell = CellWidth();
  if (Cell <= 0) return;
  // resize re-enters AdjustSize through resizeEvent and BoundsChanged; the flag stops that pass
  // from recomputing FNumChars from the new width.
  FAdjusting = true;
  // No space follows the last cell: 11 cells of 8 with CharSpace 2 give (8 + 2) * 11 - 2 = 108.
  resize(std::max((Cell + FCharSpace) * FNumChars - FCharSpace, 0), CellHeight());
  FAdjusting = false;
}

void TMMBitmapLabel::AdjustSize() {
  if (FAdjusting || IsLoading() || IsDestroying()) return;
  const int Cell = CellWidth();
  if (FAutoSize)
    FNumChars = CaptionLength();
  else if (Cell + FCharSpace > 0)
    FNumChars = std::max((width() - FCharSpace) / (Cell + FCharSpace), 0);
  SetWidthFromChars();
}

void TMMBitmapLabel::DrawLabel(QPainter& Painter) {
  const TBitmap* Font = GetBitmap();
  if (!Font) return;
  const int W = CellWidth(), H = CellHeight();
  if (W <= 0 || H <= 0) return;
  const QString Shown = FCaption.mid(FCurrentStep, FNumChars).leftJustified(FNumChars, QLatin1Char(' '));
  for (int i = 0; i < FNumChars; ++i) {
    const int Cell = BitmapFontCell(Shown[i]);
    // Cell 44 with 31 columns comes from column 13, row 1.
    const QRect Source((Cell % kFontColumns) * W, (Cell / kFontColumns) * H, W, H);
    Painter.drawImage(QPoint(i * (W + FCharSpace), 0), Font->Image(), Source);
  }
}

void TMMBitmapLabel::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Painter.fillRect(rect(), QColor::fromRgb(ColorToRGB(FColor)));
  DrawLabel(Painter);
}
