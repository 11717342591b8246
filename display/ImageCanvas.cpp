/*
 * Out-of-line drawing on the wrapped image; all three work on raw scan lines without converting
 * pixel formats.
 */
#include "display/ImageCanvas.h"

#include <algorithm>
#include <cstring>

void TImageCanvas::FillRect(int Left, int Top, int Right, int Bottom, QRgb Color) {
  Left = std::max(Left, 0);
  Top = std::max(Top, 0);
  Right = std::min(Right, FImage.width());
  Bottom = std::min(Bottom, FImage.height());
  // The edges are clamped first. An empty or inverted column span draws nothing, and the row loop
  // skips an empty row span.
  if (Left >= Right) return;
  for (int y = Top; y < Bottom; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
    std::fill(line + Left, line + Right, Color);
  }
}

void TImageCanvas::ScrollDown(int Rows) {
  const int h = FImage.height();
  // Zero, negative or whole-height shifts change nothing; memmove is used because the source and
  // target rows overlap.
  if (Rows <= 0 || Rows >= h) return;
  const qsizetype bpl = FImage.bytesPerLine();
  uchar* bits = FImage.bits();
  std::memmove(bits + Rows * bpl, bits, (h - Rows) * bpl);
}

void TImageCanvas::Blit(const QImage& Source) {
  const int w = std::min(Source.width(), FImage.width());
  const int h = std::min(Source.height(), FImage.height());
  for (int y = 0; y < h; ++y)
    std::memcpy(FImage.scanLine(y), Source.constScanLine(y), static_cast<size_t>(w) * sizeof(QRgb));
}
