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

int XingOffset(const TFrameHeader& Header) {
  return 4 + (Header.Version == 1 ? (Header.Mono ? 17 : 32) : (Header.Mono ? 9 : 17));
}
constexpr int kVbriOffset = 4 + 32;

bool IsVbrHeaderFrame(const uint8_t* Frame, int32_t Bytes, const TFrameHeader& Header) {
  if (Header.Layer != 3) return false;
  const int xing = XingOffset(Header);
  if (xing + 8 <= Bytes && (std::memcmp(Frame + xing, "Xing", 4) == 0 || std::memcmp(Frame + xing, "Info", 4) == 0))
    return true;
  return kVbriOffset + 18 <= Bytes && std::memcmp(Frame + kVbriOffset, "VBRI", 4) == 0;
}

// The frame count a Xing/Info or VBRI header holds, 0 when it holds none.
int64_t HeaderFrames(const uint8_t* Frame, int32_t Bytes, const TFrameHeader& Header) {
  const int xing = XingOffset(Header);
  if (xing + 12 <= Bytes && (std::memcmp(Frame + xing, "Xing", 4) == 0 || std::memcmp(Frame + xing, "Info", 4) == 0)) {
    const uint32_t flags = Be32(Frame + xing + 4);
    return (flags & 1) != 0 ? Be32(Frame + xing + 8) : 0;
  }
  if (kVbriOffset + 18 <= Bytes && std::memcmp(Frame + kVbriOffset, "VBRI", 4) == 0)
    return Be32(Frame + kVbriOffset + 14);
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

namespace {

bool SameStream(const TFrameHeader& A, const TFrameHeader& B) {
  return A.Version == B.Version && A.Layer == B.Layer && A.SampleRate == B.SampleRate;
}

// Skips ID3v2 tags (several may be stacked) by the sizes their headers give.
int64_t PastId3v2(const TWindowReader& Read, int64_t Length) {
  int64_t pos = 0;
  uint8_t head[10];
  while (pos + 10 <= Length && Read(pos, head, 10) && std::memcmp(head, "ID3", 3) == 0 &&
         ((head[6] | head[7] | head[8] | head[9]) & 0x80) == 0) {
    pos += 10 + ((head[6] << 21) | (head[7] << 14) | (head[8] << 7) | head[9]) + ((head[5] & 0x10) != 0 ? 10 : 0);
  }
  return std::min(pos, Length);
}

// Junk between the tags and the audio is looked through up to this far.
constexpr int64_t kSearchBytes = 1 << 20;
constexpr int32_t kChunk = 64 * 1024;

}  // namespace

TStreamStart FindStreamStart(const TWindowReader& Read, int64_t Length, const TFrameHeader& Stream) {
  TStreamStart result;
  const int64_t from = PastId3v2(Read, Length);
  const int64_t until = std::min(Length, from + kSearchBytes);
  std::vector<uint8_t> chunk(static_cast<size_t>(kChunk) + 4);
  for (int64_t base = from; base + 4 <= until; base += kChunk) {
    const int32_t bytes = static_cast<int32_t>(std::min<int64_t>(kChunk + 4, until - base));
    if (!Read(base, chunk.data(), bytes)) break;
    for (int32_t at = 0; at + 4 <= bytes && at < kChunk; ++at) {
      TFrameHeader header;
      if (chunk[at] != 0xFF || !ParseFrameHeader(&chunk[at], header) || !SameStream(header, Stream) ||
          header.FrameBytes <= 0)
        continue;
      const int64_t pos = base + at;
      const int64_t next = pos + header.FrameBytes;
      uint8_t following[4];
      TFrameHeader second;
      const bool confirmed = next == Length || next + 4 > Length
          ? next <= Length
          : Read(next, following, 4) && ParseFrameHeader(following, second) && SameStream(second, Stream);
      if (!confirmed) continue;
      std::vector<uint8_t> frame(static_cast<size_t>(std::min<int64_t>(header.FrameBytes, Length - pos)));
      result.Found = true;
      result.AudioStart = pos;
      if (Read(pos, frame.data(), static_cast<int32_t>(frame.size())) && IsVbrHeaderFrame(frame.data(), static_cast<int32_t>(frame.size()), header)) {
        result.HeaderFrames = HeaderFrames(frame.data(), static_cast<int32_t>(frame.size()), header);
        result.AudioStart = next;
      }
      return result;
    }
  }
  return result;
}
