#pragma once
// Pixel-exact drawing for the skin's artwork: no antialiasing, every pixel placed on purpose.
#include <QImage>
#include <QRect>
#include <cstdint>
#include <initializer_list>

namespace art {

// The transparent key: every glyph's lower-left pixel. A neutral grey, so that a button's grey
// copy of a glyph keeps the same key and its corners stay see-through too.
constexpr QRgb kKey = 0xFF080808;

QImage Canvas(int W, int H, QRgb Fill = kKey);
void Px(QImage& Image, int X, int Y, QRgb Colour);
void Fill(QImage& Image, const QRect& Area, QRgb Colour);
void HLine(QImage& Image, int X1, int X2, int Y, QRgb Colour);
void VLine(QImage& Image, int X, int Y1, int Y2, QRgb Colour);
// One-pixel edges: TopLeft on the top and left, BottomRight on the bottom and right.
void Edge(QImage& Image, const QRect& Area, QRgb TopLeft, QRgb BottomRight);
QRgb Mix(QRgb A, QRgb B, double T);
QRgb Shade(QRgb Colour, int Delta);

// Dark brushed metal: a vertical gradient with fine horizontal streaks. Wrap makes the streaks
// continue across the right and bottom edges, for tiles.
void BrushedMetal(QImage& Image, const QRect& Area, QRgb Top, QRgb Bottom, std::uint32_t Seed, bool Wrap = false);

// Draws a picture given as rows of characters: '#' in Ink, '+' in Accent, anything else skipped.
void Pattern(QImage& Image, int X, int Y, std::initializer_list<const char*> Rows, QRgb Ink, QRgb Accent = 0);
// The same with a one-pixel shadow down and to the right.
void EmbossedPattern(QImage& Image, int X, int Y, std::initializer_list<const char*> Rows, QRgb Ink, QRgb Shadow);

// A rounded button body filling the image, key-coloured outside its corners.
void ButtonBody(QImage& Image, bool Sunken = false);
// A recessed window: dark edge above and left, light edge below and right, Inside filled.
void Recess(QImage& Image, const QRect& Outer, QRgb Inside);

// Rounds every colour to what a 16-bit 5-6-5 bitmap keeps, so artwork stays as designed.
QImage Quantize565(const QImage& Image);

}  // namespace art
