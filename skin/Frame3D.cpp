/*
 * Draws Width nested one-pixel rings, stopping early once the rectangle is used up. Bottom and
 * right edges are drawn after top and left, so the top-right and bottom-left corners take
 * BottomRight.
 */
#include "skin/Frame3D.h"

void Frame3D(QPainter& Painter, const QRect& Rect, QRgb TopLeft, QRgb BottomRight, int Width) {
  QRect R = Rect;
  for (int i = 0; i < Width && R.width() > 0 && R.height() > 0; ++i) {
    Painter.fillRect(QRect(R.left(), R.top(), R.width(), 1), QColor::fromRgb(TopLeft));
    Painter.fillRect(QRect(R.left(), R.top(), 1, R.height()), QColor::fromRgb(TopLeft));
    Painter.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), QColor::fromRgb(BottomRight));
    Painter.fillRect(QRect(R.right(), R.top(), 1, R.height()), QColor::fromRgb(BottomRight));
    R.adjust(1, 1, -1, -1);
  }
}
