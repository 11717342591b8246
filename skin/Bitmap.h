#pragma once
// One picture of a bitmap list: pixels plus the depth it is stored with, and a change event so
// that a list holding it can tell its observers when someone paints into it.
#include <QImage>
#include <QString>
#include <functional>

#include "skin/BmpCodec.h"

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int Width, int Height, int BitCount = 24);
  explicit TBitmap(const QImage& Image, int BitCount = 24);
  TBitmap(const TBitmap& Other) : FBmp(Other.FBmp) {}
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return FBmp.Image.width(); }
  int Height() const { return FBmp.Image.height(); }
  bool Empty() const { return FBmp.Image.isNull() || Width() == 0 || Height() == 0; }
  int BitCount() const { return FBmp.BitCount; }
  bool Rgb565() const { return FBmp.Rgb565; }
  void SetBitCount(int Value, bool Rgb565 = false);

  // Pixels in QImage::Format_RGB32.
  const QImage& Image() const { return FBmp.Image; }
  void SetImage(const QImage& Image);
  QRgb Pixel(int X, int Y) const { return FBmp.Image.pixel(X, Y); }
  void SetPixel(int X, int Y, QRgb Value);
  void Assign(const TBitmap& Source);

  // The BMP file form.
  void LoadFromBytes(const QByteArray& Bytes);
  QByteArray SaveToBytes() const { return WriteBmp(FBmp); }
  void LoadFromFile(const QString& FileName);
  void SaveToFile(const QString& FileName) const;

  std::function<void(TBitmap* Sender)> OnChange;
  void Changed();

 private:
  TBmpImage FBmp;
};

// Reads a whole file, or throws EMMBitmapListError naming it.
QByteArray ReadWholeFile(const QString& FileName);
// Writes through a temporary file that replaces the target only when complete.
void WriteWholeFile(const QString& FileName, const QByteArray& Bytes);
