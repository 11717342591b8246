/*
 * Draws images with one key colour made fully transparent, or tiled over an area; the sentinel
 * colour means the bitmap is drawn as it is.
 */
#include "skin/TransparentDraw.h"

void DrawTransparentRgb(QPainter& Painter, int X, int Y, const QImage& Source, const QRect& SourceRect,
                        QRgb Key) {
  const QRect Part = SourceRect.intersected(Source.rect());
  if (Part.isEmpty()) return;
  QImage Masked = Source.copy(Part).convertToFormat(QImage::Format_ARGB32);
  const QRgb Wanted = Key & 0xFFFFFF;
  for (int y = 0; y < Masked.height(); ++y) {
    auto* Line = reinterpret_cast<QRgb*>(Masked.scanLine(y));
    for (int x = 0; x < Masked.width(); ++x)
      if ((Line[x] & 0xFFFFFF) == Wanted) Line[x] = 0;
  }
  // Shifts the draw point by how much clipping cut off the source's left and top, so the visible
  // part stays where it would have been.
  Painter.drawImage(X + Part.x() - SourceRect.x(), Y + Part.y() - SourceRect.y(), Masked);
}

void DrawTransparent(QPainter& Painter, int X, int Y, const QImage& Source, const QRect& SourceRect,
                     TColor Transparent) {
  if (Transparent == clDefaultTransparent) {
    Painter.drawImage(QPoint(X, Y), Source, SourceRect);
    return;
  }
  DrawTransparentRgb(Painter, X, Y, Source, SourceRect, ColorToRGB(Transparent));
}

void DrawTiled(QPainter& Painter, const QRect& Area, const QImage& Source) {
  if (Source.isNull() || Source.width() <= 0 || Source.height() <= 0) return;
  Painter.save();
  // The caller's clip is narrowed only between save and restore. Tiles start at the area's
  // top-left, and the clip cuts the last row and column.
  Painter.setClipRect(Area, Qt::IntersectClip);
  for (int y = Area.top(); y <= Area.bottom(); y += Source.height())
    for (int x = Area.left(); x <= Area.right(); x += Source.width()) Painter.drawImage(x, y, Source);
  Painter.restore();
}
