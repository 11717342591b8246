/*
 * Scales interleaved 16-bit samples in place by a 2.14 fixed-point gain and clamps each result to
 * the 16-bit range.
 */
#include "sources/CDCopyVolume.h"

#include <cstring>

bool ApplyCopyVolume(void* Buffer, int32_t Bytes, int32_t Gain) {
  if (Gain == 16384 || Buffer == nullptr || Bytes < 2) return false;
  auto* bytes = static_cast<char*>(Buffer);
  bool limited = false;
  for (int32_t i = 0; i + 1 < Bytes; i += 2) {
    int16_t sample;
    std::memcpy(&sample, bytes + i, 2);
    // With gain 32768 a sample of 20000 becomes 40000 and is clamped to 32767.
    int64_t scaled = static_cast<int64_t>(sample) * Gain / 16384;
    if (scaled > 32767 || scaled < -32768) {
      scaled = scaled > 0 ? 32767 : -32768;
      limited = true;
    }
    sample = static_cast<int16_t>(scaled);
    std::memcpy(bytes + i, &sample, 2);
  }
  return limited;
}
