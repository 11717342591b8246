#include "platform/mpegdec/ForeignContainer.h"

#include <cstring>

namespace {

constexpr int kHead = 12;
// ID3v2 tags in front of the audio: at most this many are passed over.
constexpr int kMaxTags = 4;

bool StartsWith(const uint8_t* Head, const char* Mark, int At = 0) {
  return std::memcmp(Head + At, Mark, std::strlen(Mark)) == 0;
}

bool IsForeignMark(const uint8_t* Head) {
  static const char* const kMarks[] = {"fLaC", "OggS", "FORM", "wvpk", "MAC ", "RF64", "RIFX", "caff", "DSD ", "FRM8"};
  for (const char* mark : kMarks)
    if (StartsWith(Head, mark)) return true;
  static const uint8_t kAsf[4] = {0x30, 0x26, 0xB2, 0x75};
  static const uint8_t kMatroska[4] = {0x1A, 0x45, 0xDF, 0xA3};
  // Raw AAC (ADTS) shares MPEG audio's sync word, with the layer bits MPEG audio never uses.
  const bool adts = Head[0] == 0xFF && (Head[1] & 0xF6) == 0xF0;
  return adts || StartsWith(Head, "ftyp", 4) || std::memcmp(Head, kAsf, 4) == 0 || std::memcmp(Head, kMatroska, 4) == 0;
}

// The size of the ID3v2 tag at Head (header, body and footer), 0 when there is none.
int64_t Id3v2Size(const uint8_t* Head) {
  if (!StartsWith(Head, "ID3") || ((Head[6] | Head[7] | Head[8] | Head[9]) & 0x80) != 0) return 0;
  const int64_t body = (Head[6] << 21) | (Head[7] << 14) | (Head[8] << 7) | Head[9];
  return 10 + body + ((Head[5] & 0x10) != 0 ? 10 : 0);
}

}  // namespace

bool BeginsLikeForeignContainer(const TWindowFile& File) {
  int64_t at = 0;
  uint8_t head[kHead];
  for (int tags = 0; tags <= kMaxTags; ++tags) {
    if (at + kHead > File.Length() || !File.ReadAt(at, head, kHead)) return false;
    const int64_t tag = Id3v2Size(head);
    if (tag == 0) return IsForeignMark(head);
    at += tag;
  }
  return false;
}
