/*
 * Parses MPEG audio frame headers into TFrameHeader and finds where a stream's audio begins.
 * FindStreamStart skips stacked ID3v2 tags, then searches up to 1 MiB further, in 64 KiB chunks,
 * for a header of the expected stream that the following header confirms. It then reads that whole
 * frame to see whether it is a Xing, Info or VBRI header. The counts found go into TStreamStart,
 * and AudioStart moves past a Xing/Info frame because the decoder does not play it.
 */
#include "platform/mpegdec/FrameHeader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/mpegdec/StreamTags.h"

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
// Indexed by the 2-bit frequency field; ParseFrameHeader halves these for MPEG-2 and quarters them
// for MPEG-2.5.
constexpr int kSampleRates[3] = {44100, 48000, 32000};

uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

int XingOffset(const TFrameHeader& Header) {
  // Bytes from the frame start to the Xing/Info tag: 4 header bytes plus 32 for MPEG-1 stereo, 17
  // for MPEG-1 mono or MPEG-2/2.5 stereo, and 9 for MPEG-2/2.5 mono; MPEG-1 stereo gives 36.
  return 4 + (Header.Version == 1 ? (Header.Mono ? 17 : 32) : (Header.Mono ? 9 : 17));
}
constexpr int kVbriOffset = 4 + 32;

bool IsVbrHeaderFrame(const uint8_t* Frame, int32_t Bytes, const TFrameHeader& Header) {
  if (Header.Layer != 3) return false;
  const int xing = XingOffset(Header);
  if (xing + 8 <= Bytes && (std::memcmp(Frame + xing, "Xing", 4) == 0 || std::memcmp(Frame + xing, "Info", 4) == 0))
    return true;
  // VBRI sits at the fixed offset 36; 18 bytes from there must be present because HeaderCounts
  // reads a 4-byte word at +14.
  return kVbriOffset + 18 <= Bytes && std::memcmp(Frame + kVbriOffset, "VBRI", 4) == 0;
}

struct TVbrCounts {
  int64_t Frames = 0;
  int64_t Bytes = 0;
  // libmpg123 knows Xing and Info frames, but plays a VBRI frame as a frame of silence.
  bool Played = false;
};

// The frame and byte counts a Xing/Info or VBRI header holds, 0 for each it does not hold.
TVbrCounts HeaderCounts(const uint8_t* Frame, int32_t Bytes, const TFrameHeader& Header) {
  TVbrCounts counts;
  const int xing = XingOffset(Header);
  if (xing + 12 <= Bytes && (std::memcmp(Frame + xing, "Xing", 4) == 0 || std::memcmp(Frame + xing, "Info", 4) == 0)) {
    // Flag bit 1 means a frame count follows and bit 2 a byte count. When both are set, the byte
    // count comes after the frame count, so at advances only when the frame count is there. The
    // xing + 12 check already covers the frame word.
    const uint32_t flags = Be32(Frame + xing + 4);
    int at = xing + 8;
    if ((flags & 1) != 0) {
      counts.Frames = Be32(Frame + at);
      at += 4;
    }
    if ((flags & 2) != 0 && at + 4 <= Bytes) counts.Bytes = Be32(Frame + at);
    return counts;
  }
  if (kVbriOffset + 18 <= Bytes && std::memcmp(Frame + kVbriOffset, "VBRI", 4) == 0) {
    // In a VBRI header the byte count is at +10 and the frame count at +14, in the opposite order
    // to Xing.
    counts.Bytes = Be32(Frame + kVbriOffset + 10);
    counts.Frames = Be32(Frame + kVbriOffset + 14);
    counts.Played = true;
  }
  return counts;
}

}  // namespace

bool ParseFrameHeader(const uint8_t* b, TFrameHeader& h) {
  // The caller must supply 4 readable bytes. The first 11 bits must all be set.
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  const int versionBits = (b[1] >> 3) & 3;
  const int layerBits = (b[1] >> 1) & 3;
  const int rateIndex = (b[2] >> 4) & 15;
  const int freqIndex = (b[2] >> 2) & 3;
  // Rejects the reserved values: version bits 01, layer bits 00, bit-rate index 15 and frequency
  // index 3.
  if (versionBits == 1 || layerBits == 0 || rateIndex == 15 || freqIndex == 3) return false;
  // Version bits 11, 10 and 00 become 1, 2 and 25; layer bits 3, 2 and 1 become layers I, II and
  // III.
  h.Version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  h.Layer = 4 - layerBits;
  h.BitRate = kBitRates[h.Version == 1 ? 0 : 1][h.Layer - 1][rateIndex];
  h.SampleRate = kSampleRates[freqIndex] / (h.Version == 1 ? 1 : h.Version == 2 ? 2 : 4);
  h.Mono = ((b[3] >> 6) & 3) == 3;
  h.SamplesPerFrame = h.Layer == 1 ? 384 : (h.Layer == 3 && h.Version != 1) ? 576 : 1152;
  const int padding = (b[2] >> 1) & 1;
  if (h.BitRate == 0) {
    h.FrameBytes = 0;
  } else if (h.Layer == 1) {
    h.FrameBytes = (12000 * h.BitRate / h.SampleRate + padding) * 4;
  } else {
    const int factor = (h.Layer == 3 && h.Version != 1) ? 72000 : 144000;
    // Example: an MPEG-1 layer III frame at 128 kbit/s and 44100 Hz gives 144000 * 128 / 44100 =
    // 417 after integer division, or 418 with padding.
    h.FrameBytes = factor * h.BitRate / h.SampleRate + padding;
  }
  return true;
}

bool SameStream(const TFrameHeader& A, const TFrameHeader& B) {
  return A.Version == B.Version && A.Layer == B.Layer && A.SampleRate == B.SampleRate;
}

namespace {

// Skips ID3v2 tags (several may be stacked) by the sizes their headers give.
int64_t PastId3v2(const TWindowReader& Read, int64_t Length) {
  int64_t pos = 0;
  uint8_t head[10];
  int64_t tag = 0;
  while (pos + 10 <= Length && Read(pos, head, 10) && (tag = Id3v2TagBytes(head)) > 0) pos += tag;
  // The min keeps the start inside the window when a tag's declared size runs past its end.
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
  // The 4 spare bytes let a header that starts in the last bytes of a chunk be read whole.
  std::vector<uint8_t> chunk(static_cast<size_t>(kChunk) + 4);
  for (int64_t base = from; base + 4 <= until; base += kChunk) {
    const int32_t bytes = static_cast<int32_t>(std::min<int64_t>(kChunk + 4, until - base));
    if (!Read(base, chunk.data(), bytes)) break;
    // at < kChunk leaves the overlap bytes to the next chunk, which begins with them.
    for (int32_t at = 0; at + 4 <= bytes && at < kChunk; ++at) {
      TFrameHeader header;
      if (chunk[at] != 0xFF || !ParseFrameHeader(&chunk[at], header) || !SameStream(header, Stream) ||
          header.FrameBytes <= 0)
        continue;
      const int64_t pos = base + at;
      const int64_t next = pos + header.FrameBytes;
      uint8_t following[4];
      TFrameHeader second;
      // A frame that ends at the window's end, or leaves fewer than 4 bytes after it, is accepted
      // if it fits: with Length 1000, next 998 passes and next 1002 fails. Otherwise the next 4
      // bytes must parse as a frame of the same stream.
      const bool confirmed = next == Length || next + 4 > Length
          ? next <= Length
          : Read(next, following, 4) && ParseFrameHeader(following, second) && SameStream(second, Stream);
      if (!confirmed) continue;
      // A frame cut by the end of the window is read only up to that end, and the VBR checks bound
      // themselves by this shorter size.
      std::vector<uint8_t> frame(static_cast<size_t>(std::min<int64_t>(header.FrameBytes, Length - pos)));
      result.Found = true;
      result.AudioStart = pos;
      if (Read(pos, frame.data(), static_cast<int32_t>(frame.size())) && IsVbrHeaderFrame(frame.data(), static_cast<int32_t>(frame.size()), header)) {
        const TVbrCounts counts = HeaderCounts(frame.data(), static_cast<int32_t>(frame.size()), header);
        result.HeaderStart = pos;
        // A VBRI frame is played, so it is counted too: a VBRI count of 1000 becomes 1001.
        // Xing/Info counts stand as they are.
        result.HeaderFrames = counts.Frames > 0 && counts.Played ? counts.Frames + 1 : counts.Frames;
        result.HeaderBytes = counts.Bytes;
        if (!counts.Played) result.AudioStart = next;
      }
      return result;
    }
  }
  return result;
}
