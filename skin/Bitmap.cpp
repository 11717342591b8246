/*
 * Wraps a TBmpImage, which holds the pixels as RGB32 together with the stored bit depth and the
 * 565 flag. Every changing call ends by raising OnChange, so whoever owns the picture can react.
 * Loading and saving go through the BMP codec. File access goes through ReadWholeFile and
 * WriteWholeFile, which throw EMMBitmapListError on failure.
 */
#include "skin/Bitmap.h"

#include <QFile>

#include "engine/Errors.h"
#include "platform/fs/AtomicFile.h"

TBitmap::TBitmap(int Width, int Height, int BitCount) {
  // A new picture starts white instead of with undefined pixels.
  FBmp.Image = QImage(Width, Height, QImage::Format_RGB32);
  FBmp.Image.fill(Qt::white);
  FBmp.BitCount = BitCount;
}

TBitmap::TBitmap(const QImage& Image, int BitCount) {
  FBmp.Image = Image.convertToFormat(QImage::Format_RGB32);
  FBmp.BitCount = BitCount;
}

void TBitmap::SetBitCount(int Value, bool Rgb565) {
  FBmp.BitCount = Value;
  FBmp.Rgb565 = Rgb565;
  Changed();
}

void TBitmap::SetImage(const QImage& Image) {
  FBmp.Image = Image.convertToFormat(QImage::Format_RGB32);
  Changed();
}

void TBitmap::SetPixel(int X, int Y, QRgb Value) {
  // The alpha byte is forced to opaque, the form RGB32 stores.
  FBmp.Image.setPixel(X, Y, Value | 0xFF000000u);
  Changed();
}

void TBitmap::Assign(const TBitmap& Source) {
  // The depth and the 565 flag are taken along with the pixels.
  FBmp = Source.FBmp;
  Changed();
}

void TBitmap::LoadFromBytes(const QByteArray& Bytes) {
  // If ReadBmp throws, the picture is left as it was and OnChange does not run.
  FBmp = ReadBmp(Bytes);
  Changed();
}

void TBitmap::LoadFromFile(const QString& FileName) { LoadFromBytes(ReadWholeFile(FileName)); }

void TBitmap::SaveToFile(const QString& FileName) const { WriteWholeFile(FileName, SaveToBytes()); }

void TBitmap::Changed() {
  if (OnChange) OnChange(this);
}

QByteArray ReadWholeFile(const QString& FileName) {
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly))
    throw EMMBitmapListError("Cannot open file \"" + FileName.toStdString() + "\". " +
                             File.errorString().toStdString());
  return File.readAll();
}

// Through the same atomic write as every other save, which also syncs the folder: QSaveFile
// syncs only the file, so a power cut soon after could bring the old file back.
void WriteWholeFile(const QString& FileName, const QByteArray& Bytes) {
  std::string error;
  // encodeName gives the name in the local 8-bit form that the byte-path writer takes.
  if (!WriteFileAtomically(QFile::encodeName(FileName).toStdString(), Bytes.toStdString(), &error))
    throw EMMBitmapListError("Cannot create file \"" + FileName.toStdString() + "\": " + error + ".");
}
