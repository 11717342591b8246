/*
 * Builds a button's disabled-state images from its first glyph; each result is a new RGB32 image,
 * and the input is left unchanged.
 */
#include "skin/ButtonGlyphs.h"

#include <vector>

QImage GreyGlyph(const QImage& Glyph) {
  QImage Result = Glyph.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < Result.height(); ++y) {
    auto* Line = reinterpret_cast<QRgb*>(Result.scanLine(y));
    for (int x = 0; x < Result.width(); ++x) {
      // Red counts 11%, green 59% and blue 30%, so pure red gives 28 and pure blue gives 76.
      const int Grey = (11 * qRed(Line[x]) + 59 * qGreen(Line[x]) + 30 * qBlue(Line[x])) / 100;
      Line[x] = qRgb(Grey, Grey, Grey);
    }
  }
  return Result;
}

QImage EmbossedGlyph(const QImage& Glyph, QRgb Face, QRgb Highlight, QRgb Shadow) {
  const QImage Source = Glyph.convertToFormat(QImage::Format_RGB32);
  const int W = Source.width(), H = Source.height();
  QImage Result(W, H, QImage::Format_RGB32);
  Result.fill(Face);
  if (W == 0 || H == 0) return Result;
  const QRgb Background = Source.pixel(0, 0) & 0xFFFFFF;
  std::vector<bool> Ink(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const QRgb P = Source.pixel(x, y) & 0xFFFFFF;
      Ink[static_cast<size_t>(y) * W + x] = P != 0xFFFFFF && P != Background;
    }
  auto Stamp = [&](int Dx, int Dy, QRgb Colour) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (Ink[static_cast<size_t>(y) * W + x] && x + Dx < W && y + Dy < H) Result.setPixel(x + Dx, y + Dy, Colour);
  };
  // Highlight is stamped first, one pixel down and right, then Shadow at the ink's own place over
  // it, so Highlight shows only as a lower-right edge. Stamps past the right or bottom edge are
  // dropped.
  Stamp(1, 1, Highlight);
  Stamp(0, 0, Shadow);
  return Result;
}
