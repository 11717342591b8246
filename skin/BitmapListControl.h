#pragma once
// The base of every control that takes its pixels from a bitmap list: the list link with its
// observer, the selected index, and the transparent colour.
#include <QWidget>

#include "engine/Component.h"
#include "skin/BitmapList.h"
#include "skin/Colors.h"
#include "skin/MouseEvents.h"

enum TMMTransparentMode { tmAuto, tmFixed };

class TMMCustomBitmapListControl : public QWidget, public TComponent {
 public:
  explicit TMMCustomBitmapListControl(QWidget* Parent = nullptr);
  ~TMMCustomBitmapListControl() override;

  TMMBitmapList* BitmapList() const { return FBitmapList; }
  void SetBitmapList(TMMBitmapList* Value);
  int BitmapIndex() const { return FBitmapIndex; }
  void SetBitmapIndex(int Value);
  TColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor Value);
  TMMTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TMMTransparentMode Value);

  // Places the control; unlike a plain resize this takes effect at once on a hidden control too.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  bool BitmapValid() const;
  TBitmap* GetBitmap() const;
  // The colour that is not drawn; the sentinel while no bitmap is valid in automatic mode.
  TColor GetTransparentColor() const;

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

 protected:
  // Called whenever the list, the index or the list's contents change.
  virtual void BitmapChanged();
  // Called after every change of the control's size.
  virtual void BoundsChanged() {}
  void resizeEvent(QResizeEvent* Event) override;
  // Draws Source's rectangle at (X, Y) with this control's transparent colour.
  void DrawBitmapTransparent(QPainter& Painter, int X, int Y, const QImage& Source, const QRect& SourceRect) const;

  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void FireMouseDown(QMouseEvent* Event);
  void FireMouseMove(QMouseEvent* Event);
  void FireMouseUp(QMouseEvent* Event);
  virtual void Click();

 private:
  TMMBitmapList* FBitmapList = nullptr;
  int FBitmapIndex = -1;
  TColor FTransparentColor = clDefaultTransparent;
  TMMTransparentMode FTransparentMode = tmAuto;
  TMMBitmapListObserver FObserver;
  bool FClickPending = false;
};
