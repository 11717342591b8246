/*
 * Links a control to one bitmap list through an owned observer: list changes call the virtual
 * BitmapChanged, and the list's destruction unlinks the control. The drawn bitmap is the list
 * entry at the index, or none while the index is out of range. Left-button presses are tracked so
 * that Click fires only when the release lands inside the control.
 */
#include "skin/BitmapListControl.h"

#include <QMouseEvent>
#include <algorithm>

#include "skin/TransparentDraw.h"

TMMCustomBitmapListControl::TMMCustomBitmapListControl(QWidget* Parent) : QWidget(Parent) {
  FObserver.OnNotify = [this](TMMBitmapList*, void*) { BitmapChanged(); };
  // SetBitmapList(nullptr) removes the observer, which the dying list permits because it walks a
  // copy of its observers.
  FObserver.OnListDestroyed = [this](TMMBitmapList*, void*) { SetBitmapList(nullptr); };
}

TMMCustomBitmapListControl::~TMMCustomBitmapListControl() {
  Destroying();
  // Detaching here keeps the list from calling into a destroyed control.
  if (FBitmapList) FBitmapList->RemoveObserver(&FObserver);
}

void TMMCustomBitmapListControl::SetBitmapList(TMMBitmapList* Value) {
  if (Value == FBitmapList) return;
  if (FBitmapList) FBitmapList->RemoveObserver(&FObserver);
  FBitmapList = Value;
  if (FBitmapList) FBitmapList->AddObserver(&FObserver);
  // Runs for a cleared link too, so the control repaints without its bitmap.
  BitmapChanged();
}

void TMMCustomBitmapListControl::SetBitmapIndex(int Value) {
  // Any negative index becomes -1, which selects nothing.
  FBitmapIndex = std::max(Value, -1);
  BitmapChanged();
}

void TMMCustomBitmapListControl::SetTransparentColor(TColor Value) {
  FTransparentColor = Value;
  // A non-default colour switches to fixed mode; setting the default leaves the mode as it was.
  if (Value != clDefaultTransparent) FTransparentMode = tmFixed;
  update();
}

void TMMCustomBitmapListControl::SetTransparentMode(TMMTransparentMode Value) {
  FTransparentMode = Value;
  update();
}

void TMMCustomBitmapListControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  setGeometry(ALeft, ATop, AWidth, AHeight);
  BoundsChanged();
}

void TMMCustomBitmapListControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  BoundsChanged();
}

bool TMMCustomBitmapListControl::BitmapValid() const {
  return FBitmapList && FBitmapIndex >= 0 && FBitmapIndex < FBitmapList->Count();
}

TBitmap* TMMCustomBitmapListControl::GetBitmap() const {
  return BitmapValid() ? FBitmapList->Get(FBitmapIndex) : nullptr;
}

TColor TMMCustomBitmapListControl::GetTransparentColor() const {
  if (FTransparentMode == tmFixed) return RGBToColor(ColorToRGB(FTransparentColor));
  const TBitmap* Bitmap = GetBitmap();
  if (!Bitmap || Bitmap->Empty()) return clDefaultTransparent;
  // Automatic mode takes the bottom-left pixel: (0, 15) in a 16 by 16 bitmap.
  return RGBToColor(Bitmap->Pixel(0, Bitmap->Height() - 1));
}

void TMMCustomBitmapListControl::BitmapChanged() { update(); }

void TMMCustomBitmapListControl::DrawBitmapTransparent(QPainter& Painter, int X, int Y, const QImage& Source,
                                                       const QRect& SourceRect) const {
  DrawTransparent(Painter, X, Y, Source, SourceRect, GetTransparentColor());
}

void TMMCustomBitmapListControl::FireMouseDown(QMouseEvent* Event) {
  if (OnMouseDown)
    OnMouseDown(this, Event->button(), Event->modifiers(), Event->position().toPoint().x(),
                Event->position().toPoint().y());
}

void TMMCustomBitmapListControl::FireMouseMove(QMouseEvent* Event) {
  if (OnMouseMove)
    OnMouseMove(this, Event->buttons(), Event->modifiers(), Event->position().toPoint().x(),
                Event->position().toPoint().y());
}

void TMMCustomBitmapListControl::FireMouseUp(QMouseEvent* Event) {
  if (OnMouseUp)
    OnMouseUp(this, Event->button(), Event->modifiers(), Event->position().toPoint().x(),
              Event->position().toPoint().y());
}

void TMMCustomBitmapListControl::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) FClickPending = true;
  FireMouseDown(Event);
}

void TMMCustomBitmapListControl::mouseMoveEvent(QMouseEvent* Event) { FireMouseMove(Event); }

void TMMCustomBitmapListControl::mouseReleaseEvent(QMouseEvent* Event) {
  // A press that leaves and returns still clicks, since only the release position is tested.
  const bool Clicked = Event->button() == Qt::LeftButton && FClickPending &&
                       rect().contains(Event->position().toPoint());
  // A left release anywhere ends the pending press, so a later release cannot click.
  if (Event->button() == Qt::LeftButton) FClickPending = false;
  // Click fires before OnMouseUp.
  if (Clicked) Click();
  FireMouseUp(Event);
}

void TMMCustomBitmapListControl::Click() {
  if (OnClick) OnClick(this);
}
