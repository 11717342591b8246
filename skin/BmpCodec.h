#pragma once
// Device-independent bitmap files (the "BM" form) in 16, 24 and 32 bits per pixel, read and
// written by hand so that the bytes we write are always the same for the same pixels. Other
// depths are read through Qt's own reader and are written back as 24 bits.
#include <QByteArray>
#include <QImage>

struct TBmpImage {
  QImage Image;          // always QImage::Format_RGB32
  int BitCount = 24;     // 16, 24 or 32: the depth to write back
  bool Rgb565 = false;   // for 16 bits: 5-6-5 bit fields instead of 5-5-5
};

// Decodes one BMP file image. Only the bytes given are used; the header's own file size is not
// trusted. Throws EMMBitmapListError for anything that is not a readable bitmap.
TBmpImage ReadBmp(const QByteArray& Bytes);

// Encodes a bitmap as a BMP file image, bottom-up, with a 40-byte information header.
QByteArray WriteBmp(const TBmpImage& Bmp);
