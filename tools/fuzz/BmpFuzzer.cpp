// libFuzzer entry for the skin's bitmaps: decode the input as a BMP file, and what decodes must
// encode and decode again to a picture of the same size.
#include <cstdint>
#include <cstdlib>

#include "engine/Errors.h"
#include "skin/BmpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
  try {
    const TBmpImage image = ReadBmp(bytes);
    const TBmpImage again = ReadBmp(WriteBmp(image));
    if (again.Image.size() != image.Image.size()) std::abort();
  } catch (const EMMBitmapListError&) {
  }
  return 0;
}
