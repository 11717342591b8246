#pragma once
// The copy every list-drawn control uses: source pixels of the transparent colour leave the
// destination as it was.
#include <QImage>
#include <QPainter>
#include <QRect>

#include "skin/Colors.h"

// Copies Source's SourceRect to (X, Y). With the sentinel colour every pixel is copied.
void DrawTransparent(QPainter& Painter, int X, int Y, const QImage& Source, const QRect& SourceRect,
                     TColor Transparent);
// The same with an RGB key instead of a stored colour.
void DrawTransparentRgb(QPainter& Painter, int X, int Y, const QImage& Source, const QRect& SourceRect,
                        QRgb Key);
// Tiles Source over Area from its top-left corner, whole copies and then clipped ones.
void DrawTiled(QPainter& Painter, const QRect& Area, const QImage& Source);
