#pragma once
// The skin's bitmap font: 4 x 5 letters in 5 x 6 cells, green on the LCD backplane, laid out in
// the 31 x 3 grid the bitmap labels read.
#include <QImage>

namespace art {

// The 155 x 18 font bitmap with every mapped character in its cell.
QImage LcdFontBitmap();
// Writes Text with the font's shapes at (X, Y), for engraved captions on the metal.
void EngraveText(QImage& Image, int X, int Y, const char* Text, QRgb Ink, QRgb Shadow);
// Rows of one character's shape, or nullptr for a blank.
const char* const* GlyphRows(char16_t Char);
// A smaller 3 x 5 alphabet for tiny captions; returns the width drawn.
int MicroText(QImage& Image, int X, int Y, const char* Text, QRgb Ink);

}  // namespace art
