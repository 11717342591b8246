#include "platform/mpegdec/FrameScan.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/mpegdec/StreamTags.h"

namespace {

constexpr int64_t kChunkBytes = 256 * 1024;
// The decoder looks this far past damage for the next frame before it ends the stream
// (libmpg123's default resync limit).
constexpr int64_t kResyncBytes = 1024;
constexpr int32_t kId3v2HeaderBytes = 10;

// Large sequential reads under many small looks at the stream.
class TChunkReader {
 public:
  TChunkReader(const TWindowReader& Read, int64_t End) : FRead(Read), FEnd(End), FBuffer(kChunkBytes) {}

  // Count bytes at Offset, or nullptr when they are not all there.
  const uint8_t* At(int64_t Offset, int32_t Count) {
    if (Offset < 0 || Offset + Count > FEnd) return nullptr;
    if (Offset < FBase || Offset + Count > FBase + FFill) {
      FBase = Offset;
      FFill = std::min(kChunkBytes, FEnd - Offset);
      if (!FRead(Offset, FBuffer.data(), static_cast<int32_t>(FFill))) {
        FFill = 0;
        return nullptr;
      }
    }
    return FBuffer.data() + (Offset - FBase);
  }

 private:
  const TWindowReader& FRead;
  const int64_t FEnd;
  std::vector<uint8_t> FBuffer;
  int64_t FBase = 0;
  int64_t FFill = 0;
};

bool FrameAt(TChunkReader& In, int64_t Pos, TFrameHeader& Header) {
  const uint8_t* bytes = In.At(Pos, 4);
  return bytes != nullptr && bytes[0] == 0xFF && ParseFrameHeader(bytes, Header);
}

// A frame like Stream at Pos that the next frame confirms, or that ends the stream exactly.
bool ConfirmedFrameAt(TChunkReader& In, int64_t Pos, int64_t End, const TFrameHeader& Stream) {
  TFrameHeader header;
  if (!FrameAt(In, Pos, header) || !SameStream(header, Stream) || header.FrameBytes <= 0) return false;
  const int64_t next = Pos + header.FrameBytes;
  TFrameHeader second;
  return next == End || (next < End && FrameAt(In, next, second));
}

// The next confirmed frame after damage at From; -1 when there is none close enough.
int64_t Resync(TChunkReader& In, int64_t From, int64_t End, const TFrameHeader& Stream) {
  const int64_t until = std::min(End, From + kResyncBytes);
  for (int64_t pos = From + 1; pos < until; ++pos)
    if (ConfirmedFrameAt(In, pos, End, Stream)) return pos;
  return -1;
}

}  // namespace

TFrameScan ScanFrames(const TWindowReader& Read, int64_t Start, int64_t TagsStart, int64_t Length,
                      const TFrameHeader& Stream) {
  TFrameScan scan;
  TChunkReader in(Read, Length);
  int firstRate = -1;
  // Frames of another rate are resampled to the stream's: their share is fractional.
  double samples = 0;
  for (int64_t pos = Start; pos + 4 <= TagsStart;) {
    TFrameHeader header;
    if (FrameAt(in, pos, header)) {
      if (header.FrameBytes <= 0) return scan;
      if (pos + header.FrameBytes > Length) break;
      samples += static_cast<double>(header.SamplesPerFrame) * Stream.SampleRate / header.SampleRate;
      if (firstRate < 0) firstRate = header.BitRate;
      scan.VariableRate = scan.VariableRate || header.BitRate != firstRate;
      pos += header.FrameBytes;
      continue;
    }
    const uint8_t* head = in.At(pos, kId3v2HeaderBytes);
    const int64_t tag = head != nullptr ? Id3v2TagBytes(head) : 0;
    if (tag > 0) {
      pos += tag;
      continue;
    }
    scan.Resynced = true;
    pos = Resync(in, pos, Length, Stream);
    if (pos < 0) break;
  }
  scan.Samples = std::llround(samples);
  scan.Complete = true;
  return scan;
}
