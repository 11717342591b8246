/*
 * A skinned button that paints one of several side-by-side glyph cells from its picture, with an
 * optional caption placed around it. PrepareGlyphs builds FGlyphs: a strip of the picture's cells,
 * followed when needed by a grey and an embossed copy of the first cell. GlyphIndexToDraw picks a
 * cell from the enabled, pressed, down and hover state. PaintButton draws the frame for the
 * button's style and then the glyph and caption. The mouse handlers keep FCaptured, FTracking,
 * FPressed and FDown in step, and ReleaseMouse ends a press and fires Click.
 */
#include "skin/BitmapButton.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "skin/ButtonGlyphs.h"
#include "skin/Frame3D.h"
#include "skin/TransparentDraw.h"

TMMBitmapButton::TMMBitmapButton(QWidget* Parent) : TMMCustomBitmapListControl(Parent) { resize(40, 40); }

// Each setter returns early when the value is unchanged, which spares repaints and glyph rebuilds.
// Setters that change the strip's layout call PrepareGlyphs instead of update.
#define TARQ_BUTTON_SETTER(Name, Type, Field, After) \
  void TMMBitmapButton::Set##Name(Type Value) {     \
    if (Field == Value) return;                     \
    Field = Value;                                  \
    After;                                          \
  }
TARQ_BUTTON_SETTER(Caption, const QString&, FCaption, update())
TARQ_BUTTON_SETTER(Color, TColor, FColor, update())
TARQ_BUTTON_SETTER(Transparent, bool, FTransparent, update())
TARQ_BUTTON_SETTER(AutoSize, bool, FAutoSize, PrepareGlyphs())
TARQ_BUTTON_SETTER(AutoGray, bool, FAutoGray, PrepareGlyphs())
TARQ_BUTTON_SETTER(ShowDisabled, bool, FShowDisabled, update())
TARQ_BUTTON_SETTER(ShowPressed, bool, FShowPressed, update())
TARQ_BUTTON_SETTER(DownIndentHoriz, int, FDownIndentHoriz, update())
TARQ_BUTTON_SETTER(DownIndentVert, int, FDownIndentVert, update())
TARQ_BUTTON_SETTER(ButtonStyle, TMMButtonStyle, FButtonStyle, PrepareGlyphs())
TARQ_BUTTON_SETTER(Spacing, int, FSpacing, update())
TARQ_BUTTON_SETTER(TextAlign, TMMTextAlign, FTextAlign, update())
TARQ_BUTTON_SETTER(WordWrap, bool, FWordWrap, update())
#undef TARQ_BUTTON_SETTER

void TMMBitmapButton::SetBorderWidth(int Value) {
  // A negative width is taken as zero.
  FBorderWidth = std::max(Value, 0);
  update();
}

void TMMBitmapButton::SetDown(bool Value) {
  // Setting down also sets FPressed; while FDown holds, mouse moves and hover leave FPressed
  // alone.
  FDown = Value;
  FPressed = Value;
  update();
}

void TMMBitmapButton::SetNumGlyphs(int Value) {
  FNumGlyphs = std::max(Value, 1);
  // A count of one counts as not set, so BitmapChanged can still derive the count from the
  // picture's shape.
  FNumGlyphsExplicit = FNumGlyphs != 1;
  PrepareGlyphs();
}

void TMMBitmapButton::Loaded() {
  TComponent::Loaded();
  // PrepareGlyphs returns early while loading, so the strip is first built here.
  PrepareGlyphs();
}

void TMMBitmapButton::BitmapChanged() {
  const TBitmap* Bitmap = GetBitmap();
  if (Bitmap && !FNumGlyphsExplicit && Bitmap->Height() > 0) {
    const int W = Bitmap->Width(), H = Bitmap->Height();
    // Cells are taken as squares. A 120 by 40 picture gives 3 glyphs. A 100 by 40 picture gives 1,
    // since 100 is no multiple of 40. A 200 by 40 picture gives 5, clamped to 4.
    FNumGlyphs = W % H == 0 ? std::clamp(W / H, 1, 4) : 1;
  }
  PrepareGlyphs();
}

int TMMBitmapButton::GlyphWidth() const {
  const TBitmap* Bitmap = GetBitmap();
  // Integer division: a 100-wide picture with 3 glyphs gives 33-wide cells, and the last pixel
  // column goes unused.
  return Bitmap ? Bitmap->Width() / FNumGlyphs : 0;
}

void TMMBitmapButton::PrepareGlyphs() {
  // A repaint is requested even when the strip is not rebuilt below.
  update();
  if (IsLoading() || IsDestroying()) return;
  const TBitmap* Bitmap = GetBitmap();
  if (!Bitmap || Bitmap->Empty()) {
    FGlyphs = QImage();
    FGlyphCount = 0;
    return;
  }
  const int GW = GlyphWidth(), H = Bitmap->Height();
  if (FAutoSize) resize(GW, H);
  // A single-glyph picture always gets the extra cells, which GlyphIndexToDraw uses for the
  // disabled look. Explorer and HighLight buttons with AutoGray need the grey cell for their idle
  // look.
  const bool AddTwo =
      FNumGlyphs == 1 || ((FButtonStyle == bsExplorer || FButtonStyle == bsHighLight) && FAutoGray);
  FGlyphCount = FNumGlyphs + (AddTwo ? 2 : 0);
  // Strip layout: FNumGlyphs picture cells, the grey cell at index FNumGlyphs, then the embossed
  // cell at FNumGlyphs + 1. The black fill covers whatever the picture does not reach.
  FGlyphs = QImage(GW * FGlyphCount, H, QImage::Format_RGB32);
  FGlyphs.fill(Qt::black);
  QPainter Painter(&FGlyphs);
  Painter.drawImage(QPoint(0, 0), Bitmap->Image(), QRect(0, 0, GW * FNumGlyphs, H));
  if (AddTwo && GW > 0) {
    const QImage First = Bitmap->Image().copy(0, 0, GW, H);
    Painter.drawImage(GW * FNumGlyphs, 0, GreyGlyph(First));
    Painter.drawImage(GW * (FNumGlyphs + 1), 0,
                      EmbossedGlyph(First, ColorToRGB(clBtnFace), ColorToRGB(clBtnHighlight), ColorToRGB(clBtnShadow)));
  }
}

int TMMBitmapButton::GlyphIndexToDraw() const {
  int Index = -1;
  // A handler may choose the index; leaving it at -1 keeps the built-in choice.
  if (OnGetGlyphIndex) OnGetGlyphIndex(const_cast<TMMBitmapButton*>(this), FPressed, Index);
  if (Index == -1) {
    const bool Disabled = !isEnabled();
    Index = 0;
    if (FNumGlyphs == 2 && Disabled) Index = 1;
    // Cell meanings by count: with 2 cells, 1 is disabled; 3 adds pressed at 2; 4 adds down at 3.
    if (FNumGlyphs == 3) Index = Disabled ? 1 : FPressed ? 2 : 0;
    if (FNumGlyphs == 4) Index = Disabled ? 1 : FDown ? 3 : FPressed ? 2 : 0;
    // An idle Explorer or HighLight button with ShowDisabled takes the grey cell under AutoGray,
    // and otherwise cell 1 when there is one.
    if ((FButtonStyle == bsExplorer || FButtonStyle == bsHighLight) && !Disabled && !FDown && !FMouseInside &&
        FShowDisabled) {
      if (FAutoGray)
        Index = FNumGlyphs;
      else if (FNumGlyphs > 1)
        Index = 1;
    }
    // A disabled single-glyph button shows the embossed cell, index 2.
    if (Disabled && FNumGlyphs == 1) Index = FNumGlyphs + 1;
  }
  // The clamp keeps a handler's index or the derived one within the strip; with no strip the
  // result is 0.
  return std::clamp(Index, 0, std::max(FGlyphCount - 1, 0));
}

void TMMBitmapButton::DrawTheBitmap(QPainter& Painter, int X, int Y) {
  if (FGlyphs.isNull()) return;
  const int GW = GlyphWidth(), H = FGlyphs.height();
  const int Index = GlyphIndexToDraw();
  const QRect Source(Index * GW, 0, GW, H);
  if (FTransparent)
    DrawBitmapTransparent(Painter, X, Y, FGlyphs, Source);
  else
    DrawTransparentRgb(Painter, X, Y, FGlyphs, Source, FGlyphs.pixel(Index * GW, H - 1));
}

void TMMBitmapButton::DrawTheButton(QPainter& Painter) {
  // Without a picture, the glyph area spans the whole width.
  const int GW = GlyphWidth() > 0 ? GlyphWidth() : width();
  const int H = FGlyphs.isNull() ? 0 : FGlyphs.height();
  int Y;
  switch (FTextAlign) {
    // Text at the bottom puts the glyph at the top, Spacing from the edge, and the reverse; X
    // below swaps left and right in the same way.
    case ttaBottomRight: case ttaBottom: case ttaBottomLeft: Y = FSpacing; break;
    case ttaTopLeft: case ttaTop: case ttaTopRight: Y = height() - H - FSpacing; break;
    default: Y = (height() - H) / 2; break;
  }
  int X = FTextAlign == ttaLeft ? width() - GW - FSpacing : FTextAlign == ttaRight ? FSpacing : (width() - GW) / 2;
  // GlyphRect is taken before the press offset, so the caption's band stays put; the caption gets
  // its own offset further down.
  const QRect GlyphRect(X, Y, GW, H);
  if (FPressed && FShowPressed) {
    X += FDownIndentHoriz;
    Y += FDownIndentVert;
  }
  DrawTheBitmap(Painter, X, Y);
  if (FCaption.isEmpty()) return;

  // The caption sits on the side of the glyph that the alignment names.
  QRect TextRect = rect();
  int Flags = Qt::AlignHCenter | Qt::AlignVCenter;
  switch (FTextAlign) {
    case ttaTopLeft: case ttaTop: case ttaTopRight:
      TextRect.setBottom(GlyphRect.top() - FSpacing);
      break;
    case ttaBottomLeft: case ttaBottom: case ttaBottomRight:
      TextRect.setTop(GlyphRect.bottom() + FSpacing);
      break;
    case ttaLeft: TextRect.setRight(GlyphRect.left() - FSpacing); Flags = Qt::AlignRight | Qt::AlignVCenter; break;
    case ttaRight: TextRect.setLeft(GlyphRect.right() + FSpacing); Flags = Qt::AlignLeft | Qt::AlignVCenter; break;
    case ttaCenter: break;
  }
  // The corner alignments keep their vertical band but move the text to that side.
  if (FTextAlign == ttaTopLeft || FTextAlign == ttaBottomLeft) Flags = (Flags & ~Qt::AlignHCenter) | Qt::AlignLeft;
  if (FTextAlign == ttaTopRight || FTextAlign == ttaBottomRight) Flags = (Flags & ~Qt::AlignHCenter) | Qt::AlignRight;
  if (FWordWrap) Flags |= Qt::TextWordWrap;
  if (FPressed && FShowPressed) TextRect.translate(FDownIndentHoriz, FDownIndentVert);
  Painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  Painter.drawText(TextRect, Flags, FCaption);
}

void TMMBitmapButton::PaintButton(QPainter& Painter) {
  // A transparent button leaves the background unpainted.
  if (!FTransparent) Painter.fillRect(rect(), QColor::fromRgb(ColorToRGB(FColor)));
  const bool Sunken = FPressed && FShowPressed;
  auto Edge = [&](const QRect& R, TColor Light, TColor Dark, int W) {
    // A pressed button swaps its light and dark edges so it looks sunken.
    if (Sunken) std::swap(Light, Dark);
    Frame3D(Painter, R, ColorToRGB(Light), ColorToRGB(Dark), W);
  };
  const QRect R = rect();
  switch (FButtonStyle) {
    case bsRegular:
      Frame3D(Painter, R, qRgb(0, 0, 0), qRgb(0, 0, 0), 1);
      Edge(R.adjusted(1, 1, -1, -1), clBtnHighlight, clBtnShadow, FBorderWidth);
      break;
    case bsIndent:
      Frame3D(Painter, R, ColorToRGB(clBtnShadow), ColorToRGB(clBtnHighlight), 1);
      Frame3D(Painter, R.adjusted(1, 1, -1, -1), ColorToRGB(cl3DDkShadow), ColorToRGB(cl3DLight), 1);
      break;
    case bsLight: Edge(R, clBtnHighlight, clBtnShadow, FBorderWidth); break;
    case bsDark: Edge(R, clBtnFace, cl3DDkShadow, FBorderWidth); break;
    case bsMono: Edge(R, clBtnHighlight, cl3DDkShadow, FBorderWidth); break;
    case bsExplorer:
      // An Explorer button draws its edge only while hovered or down.
      if (FMouseInside || FDown) Edge(R, clBtnHighlight, clBtnShadow, FBorderWidth);
      break;
    case bsHighLight: case bsNone: break;
  }
  DrawTheButton(Painter);
}

void TMMBitmapButton::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Painter.setClipRect(rect());
  PaintButton(Painter);
}

void TMMBitmapButton::mousePressEvent(QMouseEvent* Event) {
  const QPoint Where = Event->position().toPoint();
  // Only a left press while enabled and not already captured starts a capture; every other press
  // goes straight to the mouse-down handlers.
  if (Event->button() == Qt::LeftButton && isEnabled() && !FCaptured) {
    FCaptured = true;
    FTracking = true;
    if (rect().contains(Where)) {
      FPressed = true;
      update();
    }
    FireMouseDown(Event);
    if (FPopupMenu) {
      // exec blocks until the menu closes, and the menu takes the release, so the press is ended
      // here at the cursor's position.
      FPopupMenu->exec(mapToGlobal(QPoint(0, height() + 2)));
      // The menu swallowed the release; the clicks made while it was open are not ours.
      QCoreApplication::removePostedEvents(this, QEvent::MouseButtonPress);
      QCoreApplication::removePostedEvents(this, QEvent::MouseButtonRelease);
      ReleaseMouse(mapFromGlobal(QCursor::pos()));
    }
    return;
  }
  FireMouseDown(Event);
}

void TMMBitmapButton::mouseMoveEvent(QMouseEvent* Event) {
  if (FTracking && !FDown) {
    const bool Inside = rect().contains(Event->position().toPoint());
    if (Inside != FPressed) {
      FPressed = Inside;
      update();
    }
  }
  FireMouseMove(Event);
}

void TMMBitmapButton::ReleaseMouse(const QPoint& Where) {
  if (!FCaptured) return;
  FCaptured = false;
  FTracking = false;
  // A down button stays pressed. A release inside toggles a switch button and fires Click; a
  // release outside ends the press without a click.
  if (!FDown) FPressed = false;
  const bool Inside = rect().contains(Where);
  if (FSwitch && Inside) SetDown(!FDown);
  update();
  if (Inside) Click();
}

void TMMBitmapButton::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) ReleaseMouse(Event->position().toPoint());
  FireMouseUp(Event);
}

void TMMBitmapButton::MouseEntered(bool Inside) {
  // Hover changes are ignored while disabled or down, and FMouseInside keeps its last value
  // meanwhile.
  if (!isEnabled() || FDown) return;
  FMouseInside = Inside;
  if (FButtonStyle == bsExplorer || FButtonStyle == bsHighLight) update();
  const TNotifyEvent& Event = Inside ? OnMouseEnter : OnMouseExit;
  if (Event) Event(this);
}

void TMMBitmapButton::enterEvent(QEnterEvent*) { MouseEntered(true); }

void TMMBitmapButton::leaveEvent(QEvent*) { MouseEntered(false); }

void TMMBitmapButton::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::EnabledChange && !isEnabled()) {
    // Disabling ends any capture, tracking and hover, and the pressed look falls back to the down
    // state.
    FPressed = FDown;
    FCaptured = false;
    FMouseInside = false;
    FTracking = false;
  }
  // The button repaints on both enabling and disabling, since the chosen cell and the text colour
  // depend on it.
  if (Event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(Event);
}
