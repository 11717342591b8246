#pragma once
// Three-dimensional edges drawn with two colours, as panels and button frames use them.
#include <QPainter>
#include <QRect>

// Lines of Width pixels: TopLeft along the top and left, BottomRight along the bottom and right.
void Frame3D(QPainter& Painter, const QRect& Rect, QRgb TopLeft, QRgb BottomRight, int Width = 1);
