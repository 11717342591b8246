#pragma once
// Backgrounds tiled from a bitmap list: a panel with a bevel, and a whole window's face.
#include <QObject>
#include <QPointer>

#include "skin/BitmapListControl.h"

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TMMPanelFill : public TMMCustomBitmapListControl {
 public:
  explicit TMMPanelFill(QWidget* Parent = nullptr);

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TColor FColor = clBtnFace;
  TPanelBevel FBevelOuter = bvRaised;
  TPanelBevel FBevelInner = bvNone;
  int FBevelWidth = 1;
};

// Tiles the selected bitmap over a window's client area each time the window paints its background.
class TMMFormFill : public QObject, public TComponent {
 public:
  // The window it is made for owns it, as a window owns its controls, and frees it with itself;
  // SetWindow moves the drawing to another window, not the ownership.
  explicit TMMFormFill(QWidget* Window = nullptr);
  ~TMMFormFill() override;

  QWidget* Window() const { return FWindow; }
  void SetWindow(QWidget* Value);
  TMMBitmapList* BitmapList() const { return FBitmapList; }
  void SetBitmapList(TMMBitmapList* Value);
  int BitmapIndex() const { return FBitmapIndex; }
  void SetBitmapIndex(int Value);
  bool BitmapValid() const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Repaint();

  QPointer<QWidget> FWindow;
  TMMBitmapList* FBitmapList = nullptr;
  int FBitmapIndex = -1;
  TMMBitmapListObserver FObserver;
};

// Draws a panel bevel of the given kind inside Rect and returns the rectangle left inside it.
QRect DrawPanelBevel(QPainter& Painter, const QRect& Rect, TPanelBevel Bevel, int Width);
