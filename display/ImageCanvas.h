#pragma once
// Span fills, pixels and stepped lines straight into a 32-bit image, clipped to it. Colours
// are colour values of the form 0x00BBGGRR.
#include <QImage>
#include <cstdint>
#include <cstdlib>

#include "engine/ColorValues.h"

inline QRgb ColorToRgb(TColor Color) {
  return qRgb(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

class TImageCanvas {
 public:
  explicit TImageCanvas(QImage& Image) : FImage(Image) {}

  // Columns Left ... Right-1, rows Top ... Bottom-1.
  void FillRect(int Left, int Top, int Right, int Bottom, QRgb Color);
  void Fill(QRgb Color) { FillRect(0, 0, FImage.width(), FImage.height(), Color); }
  void Pixel(int X, int Y, QRgb Color) {
    if (X >= 0 && Y >= 0 && X < FImage.width() && Y < FImage.height())
      reinterpret_cast<QRgb*>(FImage.scanLine(Y))[X] = Color;
  }
  // Moves the whole picture down by Rows rows; the rows that come free keep their old pixels.
  void ScrollDown(int Rows);
  // Copies Source to the top-left corner (as much of it as fits).
  void Blit(const QImage& Source);

  // A line from the current position to (X, Y), end point excluded, stepped pixel by pixel;
  // ColorOf(x, y) gives each pixel's colour. Dotted lines set every second pixel.
  template <typename TColorOf>
  void LineTo(int X, int Y, bool Dotted, TColorOf ColorOf) {
    const int dx = std::abs(X - FX), dy = -std::abs(Y - FY);
    const int sx = FX < X ? 1 : -1, sy = FY < Y ? 1 : -1;
    int err = dx + dy, x = FX, y = FY, step = 0;
    while (x != X || y != Y) {
      if (!Dotted || (step & 1) == 0) Pixel(x, y, ColorOf(x, y));
      ++step;
      const int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += sx; }
      if (e2 <= dx) { err += dx; y += sy; }
    }
    MoveTo(X, Y);
  }
  void MoveTo(int X, int Y) {
    FX = X;
    FY = Y;
  }

 private:
  QImage& FImage;
  int FX = 0;
  int FY = 0;
};
