#include "platform/mpegdec/FrameHeader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kBitRates[2][3][15] = {
    // MPEG-1, layers I, II, III
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    // MPEG-2 and 2.5
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The frame count at Offset inside a Xing/Info or VBRI header, 0 when absent.
int64_t HeaderFrames(const uint8_t* Frame, int32_t Bytes, const TFrameHeader& Header) {
  const int sideInfo = Header.Version == 1 ? (Header.Mono ? 17 : 32) : (Header.Mono ? 9 : 17);
  const int xing = 4 + sideInfo;
  if (xing + 12 <= Bytes && (std::memcmp(Frame + xing, "Xing", 4) == 0 || std::memcmp(Frame + xing, "Info", 4) == 0)) {
    const uint32_t flags = Be32(Frame + xing + 4);
    return (flags & 1) != 0 ? Be32(Frame + xing + 8) : 0;
  }
  constexpr int vbri = 4 + 32;
  if (vbri + 18 <= Bytes && std::memcmp(Frame + vbri, "VBRI", 4) == 0) return Be32(Frame + vbri + 14);
  return 0;
}

}  // namespace

bool ParseFrameHeader(const uint8_t* b, TFrameHeader& h) {
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  const int versionBits = (b[1] >> 3) & 3;
  const int layerBits = (b[1] >> 1) & 3;
  const int rateIndex = (b[2] >> 4) & 15;
  const int freqIndex = (b[2] >> 2) & 3;
  if (versionBits == 1 || layerBits == 0 || rateIndex == 15 || freqIndex == 3) return false;
  h.Version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  h.Layer = 4 - layerBits;
  h.BitRate = kBitRates[h.Version == 1 ? 0 : 1][h.Layer - 1][rateIndex];
  h.SampleRate = kSampleRates[freqIndex] / (h.Version == 1 ? 1 : h.Version == 2 ? 2 : 4);
  h.Mono = ((b[3] >> 6) & 3) == 3;
  const int padding = (b[2] >> 1) & 1;
  if (h.BitRate == 0) {
    h.FrameBytes = 0;
  } else if (h.Layer == 1) {
    h.FrameBytes = (12000 * h.BitRate / h.SampleRate + padding) * 4;
  } else {
    const int factor = (h.Layer == 3 && h.Version != 1) ? 72000 : 144000;
    h.FrameBytes = factor * h.BitRate / h.SampleRate + padding;
  }
  return true;
}

int64_t VbrHeaderFrames(const TWindowReader& Read, int64_t AudioStart) {
  constexpr int64_t kLongestFrame = 2881;
  const int64_t first = std::max<int64_t>(0, AudioStart - kLongestFrame);
  const int32_t bytes = static_cast<int32_t>(AudioStart - first);
  if (bytes < 4) return 0;
  std::vector<uint8_t> head(static_cast<size_t>(bytes));
  if (!Read(first, head.data(), bytes)) return 0;
  for (int32_t at = 0; at + 4 <= bytes; ++at) {
    TFrameHeader header;
    if (!ParseFrameHeader(&head[at], header) || header.Layer != 3) continue;
    if (header.FrameBytes != bytes - at) continue;
    return HeaderFrames(&head[at], bytes - at, header);
  }
  return 0;
}
