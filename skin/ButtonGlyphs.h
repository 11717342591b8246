#pragma once
// The glyphs a bitmap button prepares from its first glyph: a grey copy and an embossed image for
// the disabled state.
#include <QImage>

// Every pixel becomes the grey level (11 * red + 59 * green + 30 * blue) / 100.
QImage GreyGlyph(const QImage& Glyph);
// Pixels unlike the top-left one (and not pure white) are drawn in Shadow, with a copy in Highlight
// one pixel down and right, on a Face coloured rectangle.
QImage EmbossedGlyph(const QImage& Glyph, QRgb Face, QRgb Highlight, QRgb Shadow);
