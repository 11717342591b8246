/*
 * Checks ReadBmp against bitmaps made by other writers and against the suite's own WriteBmp. The
 * foreign cases are Qt-saved 24-bit and 8-bit palette files, plus top-down files built by
 * rewriting WriteBmp's bottom-up output. It also checks that 16-bit field pixels round-trip
 * through a second write, and that malformed inputs raise EMMBitmapListError.
 */
#include <QBuffer>
#include <cstring>
#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "SkinFixtures.h"
#include "skin/BmpCodec.h"

namespace {

// Encodes through Qt's own BMP writer into memory, so the bytes come from a writer other than this
// codec.
QByteArray QtBmp(const QImage& Image) {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "BMP");
  return Bytes;
}

// Turns a bottom-up file we wrote into the top-down form: negative height, rows reversed.
QByteArray TopDown(const QByteArray& BottomUp, int Width, int Height, int BitCount) {
  QByteArray Out = BottomUp;
  const std::int32_t Negative = -Height;
  // Offset 22 is the info header's height field (14-byte file header plus 8). A negative height
  // marks rows stored top row first.
  std::memcpy(Out.data() + 22, &Negative, 4);
  std::uint32_t Offset;
  // Offset 10 holds where the pixel data starts, so the row swap skips any palette or bit masks in
  // between.
  std::memcpy(&Offset, Out.constData() + 10, 4);
  // Rows pad to whole 32-bit words. For example, 13 pixels at 24 bits is 312 bits, rounded up to
  // 320 bits, so the stride is 40 bytes.
  const int Stride = ((Width * BitCount + 31) / 32) * 4;
  // Copies from the untouched source, so row y receives old row Height-1-y without overwriting
  // rows still to be read.
  for (int y = 0; y < Height; ++y)
    std::memcpy(Out.data() + Offset + y * Stride, BottomUp.constData() + Offset + (Height - 1 - y) * Stride, Stride);
  return Out;
}

TEST(BmpCodec, ReadsBitmapsOtherWritersMake) {
  const QImage Pattern = PatternBitmap(13, 6).Image();
  QImage Indexed = Pattern.convertToFormat(QImage::Format_Indexed8);
  // The palette case is compared with the RGB32 conversion of the indexed image.
  const struct { const char* Name; QByteArray Bytes; QImage Expected; } Cases[] = {
      {"24 bits from Qt", QtBmp(Pattern), Pattern},
      {"8-bit palette", QtBmp(Indexed), Indexed.convertToFormat(QImage::Format_RGB32)},
      {"32 bits top-down", TopDown(WriteBmp({Pattern, 32, false}), 13, 6, 32), Pattern},
      {"24 bits top-down", TopDown(WriteBmp({Pattern, 24, false}), 13, 6, 24), Pattern},
  };
  for (const auto& C : Cases) {
    const TBmpImage Read = ReadBmp(C.Bytes);
    EXPECT_EQ(Read.Image, C.Expected) << C.Name;
  }
}

TEST(BmpCodec, SixteenBitFieldsExpandToFullRangeAndBack) {
  QImage Image(2, 1, QImage::Format_RGB32);
  Image.setPixel(0, 0, qRgb(255, 255, 255));
  Image.setPixel(1, 0, qRgb(8, 4, 8));
  for (bool Rgb565 : {false, true}) {
    // White must come back as 255 in every channel, so the 5- or 6-bit fields have to be scaled up
    // to the full byte range, not merely shifted.
    const TBmpImage Read = ReadBmp(WriteBmp({Image, 16, Rgb565}));
    EXPECT_EQ(Read.Image.pixel(0, 0), qRgb(255, 255, 255)) << Rgb565;
    EXPECT_EQ(Read.Rgb565, Rgb565);
    // Writing the expanded read-back image again must give the original 16-bit bytes, including
    // the low values of (8,4,8).
    EXPECT_EQ(WriteBmp(Read), WriteBmp({Image, 16, Rgb565})) << "16-bit pixels survive a second pass";
  }
}

TEST(BmpCodec, RejectsWhatIsNoBitmap) {
  const QByteArray Good = WriteBmp({PatternBitmap(4, 4).Image(), 24, false});
  QByteArray Huge = Good;
  // Width and height of 1 << 20 each describe an image far larger than the bytes that follow.
  const std::int32_t Big = 1 << 20;
  std::memcpy(Huge.data() + 18, &Big, 4);
  std::memcpy(Huge.data() + 22, &Big, 4);
  QByteArray Compressed = Good;
  // Offset 30 is the compression field. A nonzero value there must be refused.
  Compressed[30] = 1;
  // The cases are: only the signature, the file one byte short, impossible dimensions, a
  // compressed header, and 60 bytes without the BM signature.
  const QByteArray Cases[] = {QByteArray("BM"), Good.left(Good.size() - 1), Huge, Compressed, QByteArray(60, 'x')};
  for (const QByteArray& Bytes : Cases) EXPECT_THROW(ReadBmp(Bytes), EMMBitmapListError) << Bytes.size();
}

}  // namespace
