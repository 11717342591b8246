/*
 * Draws a symbol, given as rows of characters, centred on a button image, either embossed plain or
 * lit in green or amber with a one-pixel glow ring. SymbolButton makes a canvas, paints the button
 * body and then calls Symbol on it. Centring uses integer halves: a 7 x 5 pattern on a 22 x 16
 * image starts at (7, 5) before Dx and Dy.
 */
#include "Symbols.h"

#include <cstring>
#include <vector>

#include "Palette.h"
#include "PixelArt.h"

namespace art {

void Symbol(QImage& Image, std::initializer_list<const char*> Rows, TSymbolLook Look, int Dx, int Dy) {
  const int H = static_cast<int>(Rows.size());
  // The width comes from the first row only, and Lit_ indexes every row up to that width, so all
  // rows must be the same length.
  const int W = static_cast<int>(std::strlen(*Rows.begin()));
  const int X = (Image.width() - W) / 2 + Dx, Y = (Image.height() - H) / 2 + Dy;
  if (Look == slPlain) {
    EmbossedPattern(Image, X, Y, Rows, kSymbol, kSymbolShadow);
    return;
  }
  const QRgb Lit = Look == slLitGreen ? kLitGreen : kLitAmber;
  const QRgb Glow = Look == slLitGreen ? kGlowGreen : kGlowAmber;
  // The glow is a ring one pixel wide around the lit shape, kept inside the button's rim.
  std::vector<const char*> R(Rows);
  auto Lit_ = [&](int x, int y) { return y >= 0 && y < H && x >= 0 && x < W && R[y][x] == '#'; };
  for (int y = -1; y <= H; ++y)
    for (int x = -1; x <= W; ++x) {
      if (Lit_(x, y)) continue;
      bool Near = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) Near = Near || Lit_(x + dx, y + dy);
      const int Px_ = X + x, Py = Y + y;
      // Glow pixels closer than two pixels to the image edge are skipped, which keeps the ring
      // inside the button's rim.
      if (Near && Px_ >= 2 && Py >= 2 && Px_ < Image.width() - 2 && Py < Image.height() - 2)
        Px(Image, Px_, Py, Mix(Image.pixel(Px_, Py), Glow, 0.75));
    }
  // Drawn after the glow so the lit colour sits on top, with the same colour passed for both
  // pattern colours.
  Pattern(Image, X, Y, Rows, Lit, Lit);
}

QImage SymbolButton(int W, int H, std::initializer_list<const char*> Rows, TSymbolLook Look, int Dx, int Dy) {
  QImage Image = Canvas(W, H);
  ButtonBody(Image);
  Symbol(Image, Rows, Look, Dx, Dy);
  return Image;
}

}  // namespace art
