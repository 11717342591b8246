/*
 * The button builds on the bitmap-list control, so its glyph strip is the list entry selected by
 * BitmapIndex. BitmapChanged, Loaded and the Qt paint, mouse, enter, leave and change events are
 * where it reacts. Most properties pair an inline getter with a setter defined elsewhere, while
 * SetSwitch and SetPopupMenu only store their value. The prepared strip, its glyph count and the
 * press and hover flags are private state, read back through PreparedGlyphs, GlyphIndexToDraw,
 * Pressed and MouseInside.
 */
#pragma once
// A push or toggle button drawn from a glyph strip of up to four states, with prepared grey and
// embossed glyphs, frame styles, and a captured press that clicks only when released inside.
#include <QMenu>
#include <QPointer>
#include <QString>
#include <functional>

#include "skin/BitmapListControl.h"

enum TMMButtonStyle { bsRegular, bsIndent, bsLight, bsDark, bsMono, bsExplorer, bsHighLight, bsNone };
enum TMMTextAlign { ttaTopLeft, ttaTop, ttaTopRight, ttaRight, ttaBottomRight, ttaBottom, ttaBottomLeft, ttaLeft, ttaCenter };
// All three enums are unscoped and share one scope, so TMMButtonState's bsUp and bsDown sit beside
// TMMButtonStyle's names; a new enumerator must not reuse any of them.
enum TMMButtonState { bsUp, bsDown, bsExclusive };

class TMMBitmapButton : public TMMCustomBitmapListControl {
 public:
  using TGetGlyphIndexEvent = std::function<void(TComponent* Sender, bool IsDown, int& Index)>;

  explicit TMMBitmapButton(QWidget* Parent = nullptr);

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool AutoGray() const { return FAutoGray; }
  void SetAutoGray(bool Value);
  bool ShowDisabled() const { return FShowDisabled; }
  void SetShowDisabled(bool Value);
  bool ShowPressed() const { return FShowPressed; }
  void SetShowPressed(bool Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  int DownIndentHoriz() const { return FDownIndentHoriz; }
  void SetDownIndentHoriz(int Value);
  int DownIndentVert() const { return FDownIndentVert; }
  void SetDownIndentVert(int Value);
  TMMButtonStyle ButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TMMButtonStyle Value);
  int NumGlyphs() const { return FNumGlyphs; }
  // An explicit count other than 1 is kept; 1 lets the button count the glyphs of each strip.
  void SetNumGlyphs(int Value);
  bool Switch() const { return FSwitch; }
  // Defined inline with no repaint, so a change shows only at the next paint.
  void SetSwitch(bool Value) { FSwitch = Value; }
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  TMMTextAlign TextAlign() const { return FTextAlign; }
  void SetTextAlign(TMMTextAlign Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  QMenu* PopupMenu() const { return FPopupMenu; }
  // Held in a QPointer, so PopupMenu returns null once the menu has been destroyed.
  void SetPopupMenu(QMenu* Value) { FPopupMenu = Value; }

  bool Pressed() const { return FPressed; }
  bool MouseInside() const { return FMouseInside; }
  // The glyph the next paint will draw, counted in the prepared strip.
  int GlyphIndexToDraw() const;
  // A reference to the member image, so it follows every later preparation of the strip.
  const QImage& PreparedGlyphs() const { return FGlyphs; }

  void Loaded() override;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseExit;
  TGetGlyphIndexEvent OnGetGlyphIndex;

 protected:
  void BitmapChanged() override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void PrepareGlyphs();
  int GlyphWidth() const;
  void PaintButton(QPainter& Painter);
  void DrawTheButton(QPainter& Painter);
  void DrawTheBitmap(QPainter& Painter, int X, int Y);
  void ReleaseMouse(const QPoint& Where);
  void MouseEntered(bool Inside);

  QString FCaption;
  TColor FColor = clBtnFace;
  bool FTransparent = true;
  bool FAutoSize = false;
  bool FAutoGray = true;
  bool FShowDisabled = true;
  bool FShowPressed = true;
  int FBorderWidth = 1;
  bool FDown = false;
  int FDownIndentHoriz = 1;
  int FDownIndentVert = 1;
  TMMButtonStyle FButtonStyle = bsExplorer;
  int FNumGlyphs = 1;
  // Tells a count kept by SetNumGlyphs apart from the default of 1, which lets each strip be
  // counted.
  bool FNumGlyphsExplicit = false;
  bool FSwitch = false;
  int FSpacing = 2;
  TMMTextAlign FTextAlign = ttaCenter;
  bool FWordWrap = false;
  QPointer<QMenu> FPopupMenu;

  bool FPressed = false;
  bool FCaptured = false;
  bool FMouseInside = false;
  bool FTracking = false;
  QImage FGlyphs;
  int FGlyphCount = 0;
};
