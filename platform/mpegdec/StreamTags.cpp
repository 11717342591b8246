#include "platform/mpegdec/StreamTags.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kId3v1Bytes = 128;
constexpr int64_t kApeFooterBytes = 32;
constexpr int64_t kId3v2FooterBytes = 10;
constexpr int64_t kLyricsEndBytes = 15;  // six digits of size, then "LYRICS200"

uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A 28-bit size in four bytes of seven bits, or -1 when a byte has its top bit set.
int64_t SyncSafe(const uint8_t* p) {
  if (((p[0] | p[1] | p[2] | p[3]) & 0x80) != 0) return -1;
  return (p[0] << 21) | (p[1] << 14) | (p[2] << 7) | p[3];
}

// The size of the one tag that ends at End, 0 when none does.
int64_t TagEndingAt(const TWindowReader& Read, int64_t End) {
  uint8_t tail[kApeFooterBytes];
  if (End >= kId3v1Bytes && Read(End - kId3v1Bytes, tail, 3) && std::memcmp(tail, "TAG", 3) == 0) return kId3v1Bytes;
  if (End >= kApeFooterBytes && Read(End - kApeFooterBytes, tail, kApeFooterBytes) &&
      std::memcmp(tail, "APETAGEX", 8) == 0) {
    // The size counts the items and the footer; a header in front is flagged in bit 31.
    const int64_t size = Le32(tail + 12) + ((Le32(tail + 20) & 0x80000000u) != 0 ? kApeFooterBytes : 0);
    return size >= kApeFooterBytes && size <= End ? size : 0;
  }
  if (End >= kId3v2FooterBytes && Read(End - kId3v2FooterBytes, tail, kId3v2FooterBytes) &&
      std::memcmp(tail, "3DI", 3) == 0) {
    const int64_t size = SyncSafe(tail + 6);
    return size >= 0 && size + 2 * kId3v2FooterBytes <= End ? size + 2 * kId3v2FooterBytes : 0;
  }
  if (End >= kLyricsEndBytes && Read(End - kLyricsEndBytes, tail, kLyricsEndBytes) &&
      std::memcmp(tail + 6, "LYRICS200", 9) == 0) {
    char digits[7] = {};
    std::memcpy(digits, tail, 6);
    char* stop = nullptr;
    const int64_t size = std::strtol(digits, &stop, 10) + kLyricsEndBytes;
    return stop == digits + 6 && size <= End ? size : 0;
  }
  return 0;
}

}  // namespace

int64_t Id3v2TagBytes(const uint8_t* Head) {
  if (std::memcmp(Head, "ID3", 3) != 0) return 0;
  const int64_t size = SyncSafe(Head + 6);
  if (size < 0) return 0;
  return 10 + size + ((Head[5] & 0x10) != 0 ? kId3v2FooterBytes : 0);
}

int64_t TrailingTagsStart(const TWindowReader& Read, int64_t Length) {
  int64_t end = Length;
  for (int64_t tag = 0; end > 0 && (tag = TagEndingAt(Read, end)) > 0;) end -= tag;
  return end;
}
