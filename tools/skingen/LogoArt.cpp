// The logo the player shows for songs without a picture (and for CD tracks): the LCD green of
// the player's displays on black, a note and the name, inside the metal frame of the faces.
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "Artwork.h"
#include "Palette.h"

namespace art {

namespace {

constexpr int kSide = 144;  // the playlist window's picture pane

void DrawFrame(QPainter& Painter) {
  QLinearGradient Metal(0, 0, 0, kSide);
  Metal.setColorAt(0, QColor::fromRgb(kMetalTop));
  Metal.setColorAt(1, QColor::fromRgb(kMetalBottom));
  Painter.fillRect(0, 0, kSide, kSide, Metal);
  Painter.setPen(QColor::fromRgb(kBevelLight));
  Painter.drawLine(0, 0, kSide - 1, 0);
  Painter.drawLine(0, 0, 0, kSide - 1);
  Painter.setPen(QColor::fromRgb(kBevelDark));
  Painter.drawLine(kSide - 1, 1, kSide - 1, kSide - 1);
  Painter.drawLine(1, kSide - 1, kSide - 1, kSide - 1);
  Painter.fillRect(8, 8, kSide - 16, kSide - 16, QColor::fromRgb(kLcd));
}

// A beamed pair of eighth notes, its shadow one pixel down and right as on the LCD labels.
void DrawNotes(QPainter& Painter, int Dx, QRgb Colour) {
  QPainterPath Notes;
  Notes.addEllipse(QRectF(38 + Dx, 74 + Dx, 20, 15));
  Notes.addEllipse(QRectF(80 + Dx, 66 + Dx, 20, 15));
  Notes.addRect(QRectF(54 + Dx, 30 + Dx, 4, 52));
  Notes.addRect(QRectF(96 + Dx, 22 + Dx, 4, 52));
  QPainterPath Beam;
  Beam.moveTo(54 + Dx, 30 + Dx);
  Beam.lineTo(100 + Dx, 22 + Dx);
  Beam.lineTo(100 + Dx, 32 + Dx);
  Beam.lineTo(54 + Dx, 40 + Dx);
  Beam.closeSubpath();
  Painter.fillPath(Notes.united(Beam), QColor::fromRgb(Colour));
}

void DrawName(QPainter& Painter, int Dx, QRgb Colour) {
  QFont Font("DejaVu Sans");
  Font.setPixelSize(22);
  Font.setBold(true);
  Font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
  Painter.setFont(Font);
  Painter.setPen(QColor::fromRgb(Colour));
  Painter.drawText(QRect(8 + Dx, 98 + Dx, kSide - 16, 30), Qt::AlignCenter, "TARQ");
}

}  // namespace

QImage Logo() {
  QImage Image(kSide, kSide, QImage::Format_RGB32);
  QPainter Painter(&Image);
  Painter.setRenderHint(QPainter::Antialiasing);
  DrawFrame(Painter);
  DrawNotes(Painter, 1, kLcdShadow);
  DrawNotes(Painter, 0, kLcdText);
  DrawName(Painter, 1, kLcdShadow);
  DrawName(Painter, 0, kLcdText);
  return Image;
}

}  // namespace art
