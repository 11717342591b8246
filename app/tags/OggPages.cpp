/*
 * Checks that a file's bytes are a run of whole Ogg pages, each with a correct checksum.
 * OggPagesIntact steps from page to page with PageBytes, which checks each header and lacing table
 * and compares the CRC, computed through a table built on first use, with the stored one.
 */
#include "app/tags/OggPages.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 27;
constexpr size_t kChecksumAt = 22;

// The Ogg checksum: CRC-32, polynomial 0x04c11db7, not reflected, starting from 0.
const std::array<uint32_t, 256>& CrcTable() {
  // A function-local static is built once, on the first call, and entry i is the CRC of byte i
  // shifted into the top bits.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  return table;
}

uint32_t PageChecksum(const uint8_t* Page, size_t Bytes) {
  uint32_t crc = 0;
  for (size_t i = 0; i < Bytes; ++i) {
    // The checksum field, bytes 22 to 25, counts as zero, because the stored value was computed
    // over the page with that field zeroed.
    const uint8_t byte = (i >= kChecksumAt && i < kChecksumAt + 4) ? 0 : Page[i];
    crc = (crc << 8) ^ CrcTable()[((crc >> 24) ^ byte) & 0xff];
  }
  return crc;
}

uint32_t LittleEndian32(const uint8_t* At) {
  return uint32_t(At[0]) | uint32_t(At[1]) << 8 | uint32_t(At[2]) << 16 | uint32_t(At[3]) << 24;
}

// The whole size of the page at Page, 0 when it is not a whole, undamaged page within Left bytes.
size_t PageBytes(const uint8_t* Page, size_t Left) {
  // The page must start with "OggS" and stream structure version 0.
  if (Left < kHeaderBytes || std::memcmp(Page, "OggS", 4) != 0 || Page[4] != 0) return 0;
  const size_t segments = Page[26];
  if (Left < kHeaderBytes + segments) return 0;
  size_t body = 0;
  // Lacing values 255, 255 and 10 give a 520-byte body, so the page is 27 + 3 + 520 = 550 bytes.
  for (size_t i = 0; i < segments; ++i) body += Page[kHeaderBytes + i];
  const size_t total = kHeaderBytes + segments + body;
  if (total > Left) return 0;
  return PageChecksum(Page, total) == LittleEndian32(Page + kChecksumAt) ? total : 0;
}

}  // namespace

bool OggPagesIntact(std::string_view Bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(Bytes.data());
  size_t at = 0;
  while (at < Bytes.size()) {
    const size_t page = PageBytes(data + at, Bytes.size() - at);
    if (page == 0) return false;
    at += page;
  }
  // Empty input has no pages and reads as not intact.
  return at > 0;
}
