#pragma once
// Small bitmaps and lists the skin tests build their cases from.
#include <QImage>

#include "skin/BitmapList.h"

// A bitmap of one colour, in the given depth.
inline TBitmap SolidBitmap(int W, int H, QRgb Colour, int BitCount = 24) {
  QImage Image(W, H, QImage::Format_RGB32);
  Image.fill(Colour);
  return TBitmap(Image, BitCount);
}

// A bitmap whose every pixel differs, so that any misplaced pixel shows.
inline TBitmap PatternBitmap(int W, int H, int BitCount = 24, bool Rgb565 = false) {
  QImage Image(W, H, QImage::Format_RGB32);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) Image.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x * y * 7 + 3) & 0xFF));
  TBitmap Bitmap(Image, BitCount);
  Bitmap.SetBitCount(BitCount, Rgb565);
  return Bitmap;
}
