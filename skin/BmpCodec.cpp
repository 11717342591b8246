/*
 * Decodes BMP files of 16, 24 and 32 bits itself, plain or with bit-field masks, into RGB32
 * images. Other depths and old header forms go to Qt's reader after a size check. Each header
 * field is checked against the bytes actually given before any pixel is read, and no image above
 * kMaxPixels is made here. WriteBmp produces one fixed layout: a 14-byte file header, a 40-byte
 * info header, masks only for 5-6-5, and rows bottom-up.
 */
#include "skin/BmpCodec.h"

#include <cstdint>
#include <cstring>

#include "engine/Errors.h"

namespace {

const char* const kInvalidBitmap = "Bitmap image is not valid";
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr std::int64_t kMaxPixels = 64LL * 1024 * 1024;

std::uint32_t Get32(const QByteArray& B, int Offset) {
  std::uint32_t V;
  std::memcpy(&V, B.constData() + Offset, 4);
  return V;
}
std::uint16_t Get16(const QByteArray& B, int Offset) {
  std::uint16_t V;
  std::memcpy(&V, B.constData() + Offset, 2);
  return V;
}
void Put32(QByteArray& B, std::uint32_t V) { B.append(reinterpret_cast<const char*>(&V), 4); }
void Put16(QByteArray& B, std::uint16_t V) { B.append(reinterpret_cast<const char*>(&V), 2); }

[[noreturn]] void Invalid() { throw EMMBitmapListError(kInvalidBitmap); }

// Rows are padded to whole 4-byte words: width 3 takes 12 bytes at 24 bits and 8 bytes at 16 bits.
int RowStride(int Width, int BitCount) { return ((Width * BitCount + 31) / 32) * 4; }

// Spreads a channel of Bits bits over 0..255 so that its top bits survive a round trip.
int Expand(std::uint32_t Value, int Bits) {
  if (Bits <= 0) return 0;
  if (Bits >= 8) return static_cast<int>(Value >> (Bits - 8)) & 0xFF;
  // Short channels repeat their bits to fill eight: 5-bit 16 becomes 128 | 4 = 132, and 5-bit 31
  // becomes 255.
  int Result = static_cast<int>(Value << (8 - Bits));
  for (int Shift = Bits; Shift < 8; Shift += Bits) Result |= static_cast<int>(Value << (8 - Bits)) >> Shift;
  return Result & 0xFF;
}

struct TMask {
  std::uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  explicit TMask(std::uint32_t M) : Mask(M) {
    // Shift is the lowest set bit and Bits is the run of ones above it, so 0x7C00 gives shift 10
    // and 5 bits. A zero mask leaves a channel of 0.
    if (!M) return;
    while (!((M >> Shift) & 1)) ++Shift;
    while ((M >> (Shift + Bits)) & 1) ++Bits;
  }
  int Channel(std::uint32_t Pixel) const { return Expand((Pixel & Mask) >> Shift, Bits); }
};

TBmpImage ReadThroughQt(const QByteArray& Bytes) {
  QImage Image;
  if (!Image.loadFromData(Bytes, "BMP") || Image.isNull()) Invalid();
  // BitCount 24 is the depth such pictures are written back with.
  return {Image.convertToFormat(QImage::Format_RGB32), 24, false};
}

}  // namespace

TBmpImage ReadBmp(const QByteArray& Bytes) {
  // The file header plus 12 bytes of information header must exist, which is enough for the old
  // header's 16-bit sizes at offsets 18 and 20.
  if (Bytes.size() < kFileHeaderSize + 12 || Bytes[0] != 'B' || Bytes[1] != 'M') Invalid();
  const std::uint32_t InfoSize = Get32(Bytes, kFileHeaderSize);
  if (InfoSize < kInfoHeaderSize || Bytes.size() < kFileHeaderSize + static_cast<qsizetype>(InfoSize)) {
    // The old 12-byte header (16-bit sizes), or a cut-off one. Qt's reader makes the whole
    // picture before it reads a pixel, so a few bytes claiming a huge one are refused here.
    if (static_cast<std::int64_t>(Get16(Bytes, 18)) * Get16(Bytes, 20) > kMaxPixels) Invalid();
    return ReadThroughQt(Bytes);
  }
  const std::int32_t Width = static_cast<std::int32_t>(Get32(Bytes, 18));
  const std::int32_t RawHeight = static_cast<std::int32_t>(Get32(Bytes, 22));
  const int BitCount = Get16(Bytes, 28);
  const std::uint32_t Compression = Get32(Bytes, 30);
  const bool TopDown = RawHeight < 0;
  const std::int64_t Height = TopDown ? -static_cast<std::int64_t>(RawHeight) : RawHeight;
  // Height is 64-bit, so the pixel count cannot overflow before it is compared with the cap.
  if (Width <= 0 || Height <= 0 || Width * Height > kMaxPixels) Invalid();
  if (BitCount != 16 && BitCount != 24 && BitCount != 32) return ReadThroughQt(Bytes);
  if (Compression != 0 && Compression != 3) Invalid();

  std::uint32_t Masks[3];
  qsizetype MaskEnd = kFileHeaderSize + InfoSize;
  // 24-bit files with bit-field compression keep the fixed 8-8-8 masks.
  if (Compression == 3 && BitCount != 24) {
    // Bit fields follow a 40-byte header; larger headers carry them inside.
    const qsizetype At = kFileHeaderSize + kInfoHeaderSize;
    if (InfoSize == kInfoHeaderSize) MaskEnd += 12;
    if (Bytes.size() < At + 12) Invalid();
    for (int i = 0; i < 3; ++i) Masks[i] = Get32(Bytes, At + 4 * i);
  } else if (BitCount == 16) {
    Masks[0] = 0x7C00; Masks[1] = 0x03E0; Masks[2] = 0x001F;
  } else {
    Masks[0] = 0xFF0000; Masks[1] = 0x00FF00; Masks[2] = 0x0000FF;
  }
  const TMask Red(Masks[0]), Green(Masks[1]), Blue(Masks[2]);

  const int Stride = RowStride(Width, BitCount);
  qsizetype Offset = Get32(Bytes, 10);
  // A pixel offset that points inside the headers or past the end falls back to right after them.
  if (Offset < MaskEnd || Offset > Bytes.size()) Offset = MaskEnd;
  // Every row, padding included, must be present before any row is read.
  if (Bytes.size() - Offset < static_cast<qsizetype>(Stride) * Height) Invalid();

  TBmpImage Result;
  Result.BitCount = BitCount;
  // Only the exact 5-6-5 masks are remembered, so other 16-bit masks are written back as 5-5-5.
  Result.Rgb565 = BitCount == 16 && Masks[0] == 0xF800 && Masks[1] == 0x07E0 && Masks[2] == 0x001F;
  Result.Image = QImage(Width, static_cast<int>(Height), QImage::Format_RGB32);
  const auto* Data = reinterpret_cast<const std::uint8_t*>(Bytes.constData() + Offset);
  const int BytesPerPixel = BitCount / 8;
  for (int y = 0; y < Height; ++y) {
    const std::uint8_t* Row = Data + static_cast<qsizetype>(Stride) * (TopDown ? y : Height - 1 - y);
    auto* Out = reinterpret_cast<QRgb*>(Result.Image.scanLine(y));
    for (int x = 0; x < Width; ++x) {
      std::uint32_t Pixel = 0;
      // Bytes land lowest first on a little-endian host, so a 24-bit pixel's blue, green and red
      // bytes fall under 0xFF, 0xFF00 and 0xFF0000.
      std::memcpy(&Pixel, Row + x * BytesPerPixel, BytesPerPixel);
      Out[x] = qRgb(Red.Channel(Pixel), Green.Channel(Pixel), Blue.Channel(Pixel));
    }
  }
  return Result;
}

QByteArray WriteBmp(const TBmpImage& Bmp) {
  const QImage Image = Bmp.Image.convertToFormat(QImage::Format_RGB32);
  // Unknown depths are written as 24 bits.
  const int BitCount = (Bmp.BitCount == 16 || Bmp.BitCount == 32) ? Bmp.BitCount : 24;
  const bool Fields = BitCount == 16 && Bmp.Rgb565;
  const int Width = Image.width(), Height = Image.height();
  const int Stride = RowStride(Width, BitCount);
  const std::uint32_t HeaderBytes = kFileHeaderSize + kInfoHeaderSize + (Fields ? 12 : 0);
  const std::uint32_t ImageBytes = static_cast<std::uint32_t>(Stride) * Height;

  QByteArray Out;
  Out.reserve(HeaderBytes + ImageBytes);
  Out.append("BM", 2);
  Put32(Out, HeaderBytes + ImageBytes);
  Put32(Out, 0);
  // Pixel data starts right after the headers and the optional masks.
  Put32(Out, HeaderBytes);
  Put32(Out, kInfoHeaderSize);
  Put32(Out, static_cast<std::uint32_t>(Width));
  // A positive height marks the rows as stored bottom-up, matching the loop below.
  Put32(Out, static_cast<std::uint32_t>(Height));
  Put16(Out, 1);
  Put16(Out, static_cast<std::uint16_t>(BitCount));
  Put32(Out, Fields ? 3 : 0);
  Put32(Out, ImageBytes);
  Put32(Out, 2835);  // 72 dots per inch
  Put32(Out, 2835);
  Put32(Out, 0);
  Put32(Out, 0);
  if (Fields) {
    Put32(Out, 0xF800);
    Put32(Out, 0x07E0);
    Put32(Out, 0x001F);
  }
  // Zeroed once: bytes past the last pixel are never written, so row padding stays zero.
  QByteArray Row(Stride, '\0');
  for (int y = Height - 1; y >= 0; --y) {
    const auto* In = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
    auto* Dst = reinterpret_cast<std::uint8_t*>(Row.data());
    for (int x = 0; x < Width; ++x) {
      const std::uint32_t R = qRed(In[x]), G = qGreen(In[x]), B = qBlue(In[x]);
      if (BitCount == 16) {
        // R 255, G 128, B 0 gives 0xFC00 as 5-6-5 and 0x7E00 as 5-5-5.
        const std::uint16_t P = Fields ? static_cast<std::uint16_t>(((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3))
                                       : static_cast<std::uint16_t>(((R >> 3) << 10) | ((G >> 3) << 5) | (B >> 3));
        std::memcpy(Dst + 2 * x, &P, 2);
      } else {
        std::uint8_t* P = Dst + x * (BitCount / 8);
        P[0] = static_cast<std::uint8_t>(B);
        P[1] = static_cast<std::uint8_t>(G);
        P[2] = static_cast<std::uint8_t>(R);
        if (BitCount == 32) P[3] = 0;
      }
    }
    Out.append(Row);
  }
  return Out;
}
