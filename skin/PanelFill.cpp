/*
 * Paints a panel as a tiled bitmap or a plain colour with up to two nested bevels, and tiles a
 * window's background through an event filter on that window. TMMFormFill follows its bitmap list
 * through an observer: list notifications repaint the window, and the list's destruction detaches
 * it. Its destructor unhooks both the observer and the filter.
 */
#include "skin/PanelFill.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

#include "skin/Frame3D.h"
#include "skin/TransparentDraw.h"

QRect DrawPanelBevel(QPainter& Painter, const QRect& Rect, TPanelBevel Bevel, int Width) {
  // bvNone draws nothing and takes no room; bvSpace takes the room without drawing.
  if (Bevel == bvNone) return Rect;
  if (Bevel != bvSpace) {
    const QRgb TopLeft = ColorToRGB(Bevel == bvRaised ? clBtnHighlight : clBtnShadow);
    const QRgb BottomRight = ColorToRGB(Bevel == bvRaised ? clBtnShadow : clBtnHighlight);
    Frame3D(Painter, Rect, TopLeft, BottomRight, Width);
  }
  // Width 2 on a 100 by 40 rectangle at 0,0 leaves a 96 by 36 rectangle at 2,2 inside.
  return Rect.adjusted(Width, Width, -Width, -Width);
}

TMMPanelFill::TMMPanelFill(QWidget* Parent) : TMMCustomBitmapListControl(Parent) { resize(185, 41); }

void TMMPanelFill::SetColor(TColor Value) {
  FColor = Value;
  update();
}

void TMMPanelFill::SetBevelOuter(TPanelBevel Value) {
  FBevelOuter = Value;
  update();
}

void TMMPanelFill::SetBevelInner(TPanelBevel Value) {
  FBevelInner = Value;
  update();
}

void TMMPanelFill::SetBevelWidth(int Value) {
  FBevelWidth = std::max(Value, 1);
  update();
}

void TMMPanelFill::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  if (const TBitmap* Bitmap = GetBitmap())
    DrawTiled(Painter, rect(), Bitmap->Image());
  else
    Painter.fillRect(rect(), QColor::fromRgb(ColorToRGB(FColor)));
  const QRect Inside = DrawPanelBevel(Painter, rect(), FBevelOuter, FBevelWidth);
  // The inner bevel is drawn inside what the outer one left.
  DrawPanelBevel(Painter, Inside, FBevelInner, FBevelWidth);
}

TMMFormFill::TMMFormFill(QWidget* Window) : QObject(Window) {
  FObserver.OnNotify = [this](TMMBitmapList*, void*) { Repaint(); };
  FObserver.OnListDestroyed = [this](TMMBitmapList*, void*) { SetBitmapList(nullptr); };
  SetWindow(Window);
}

TMMFormFill::~TMMFormFill() {
  Destroying();
  if (FBitmapList) FBitmapList->RemoveObserver(&FObserver);
  if (FWindow) FWindow->removeEventFilter(this);
}

void TMMFormFill::SetWindow(QWidget* Value) {
  if (FWindow == Value) return;
  if (FWindow) FWindow->removeEventFilter(this);
  FWindow = Value;
  if (FWindow) FWindow->installEventFilter(this);
  Repaint();
}

void TMMFormFill::SetBitmapList(TMMBitmapList* Value) {
  if (Value == FBitmapList) return;
  if (FBitmapList) FBitmapList->RemoveObserver(&FObserver);
  FBitmapList = Value;
  if (FBitmapList) FBitmapList->AddObserver(&FObserver);
  Repaint();
}

void TMMFormFill::SetBitmapIndex(int Value) {
  // The upper bound is not checked here; BitmapValid rejects an index past the list's end at paint
  // time.
  FBitmapIndex = std::max(Value, -1);
  Repaint();
}

bool TMMFormFill::BitmapValid() const {
  return FBitmapList && FBitmapIndex >= 0 && FBitmapIndex < FBitmapList->Count();
}

void TMMFormFill::Repaint() {
  // FWindow is a QPointer, so a destroyed window reads as null here.
  if (FWindow) FWindow->update();
}

bool TMMFormFill::eventFilter(QObject* Watched, QEvent* Event) {
  // The window's own background has been erased by now; the tiles go over it before anything else.
  if (Watched == FWindow && Event->type() == QEvent::Paint && BitmapValid()) {
    QPainter Painter(FWindow);
    DrawTiled(Painter, FWindow->rect(), FBitmapList->Get(FBitmapIndex)->Image());
  }
  // Returns false so the window still runs its own paint handling after the tiles.
  return false;
}
