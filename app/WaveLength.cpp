/*
 * Computes a WAVE file's playing time by walking its RIFF chunks. It takes the byte rate from "fmt
 * " and the size of the first "data" chunk, and returns nothing on any read failure or missing
 * piece.
 */
#include "app/WaveLength.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

uint32_t LittleEndian32(const unsigned char* Bytes) {
  // The top byte is widened to uint32_t first, because shifting a byte of 128 or more left by 24
  // as an int would overflow.
  return Bytes[0] | (Bytes[1] << 8) | (Bytes[2] << 16) | (static_cast<uint32_t>(Bytes[3]) << 24);
}

}  // namespace

std::optional<int64_t> WaveFileLengthMs(const std::string& FileName) {
  std::ifstream file(FileName, std::ios::binary);
  if (!file) return std::nullopt;
  file.seekg(0, std::ios::end);
  const int64_t fileSize = file.tellg();
  file.seekg(0);
  unsigned char riff[12];
  if (!file.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return std::nullopt;
  uint32_t bytesPerSecond = 0;
  int64_t offset = 12;
  // Each chunk header is 8 bytes: a four-letter id, then a little-endian size. The loop stops when
  // no full header is left.
  while (offset + 8 <= fileSize) {
    unsigned char head[8];
    file.seekg(offset);
    if (!file.read(reinterpret_cast<char*>(head), 8)) return std::nullopt;
    const int64_t size = LittleEndian32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      unsigned char format[12];
      if (size < 12 || !file.read(reinterpret_cast<char*>(format), 12)) return std::nullopt;
      // The byte rate sits at offset 8 of the format body, after the format tag, the channel count
      // and the sample rate.
      bytesPerSecond = LittleEndian32(format + 8);
    } else if (std::memcmp(head, "data", 4) == 0) {
      // A "data" chunk seen before any "fmt " chunk, or a zero rate, gives nothing rather than a
      // division by zero.
      if (bytesPerSecond == 0) return std::nullopt;
      const int64_t data = std::min(size, fileSize - offset - 8);
      // Example: 1,764,000 data bytes at 176,400 bytes per second give 1,764,000 × 1000 / 176,400
      // = 10,000 ms.
      return data * 1000 / bytesPerSecond;
    }
    // Chunks of odd size are followed by one pad byte, so a 13-byte chunk advances the offset by 8
    // + 13 + 1 = 22.
    offset += 8 + size + (size & 1);
  }
  return std::nullopt;
}
