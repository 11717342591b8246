/*
 * Runs one open conversion. Convert first emits bytes left pending from earlier calls, then
 * chooses how much source to take. Produce decodes, mixes, resamples and quantises that source
 * into FPending, and Convert emits as much as the destination holds. FPending and FPendingRead
 * carry output across calls in order, and Reset drops them and clears the resampler. DestBytesFor
 * and SourceBytesFor give the size estimates used for stream sizing.
 */
#include "platform/acm/AcmStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/acm/AcmPcm.h"

namespace {

// Output room allowed for the resampler's delay and rounding when sizing buffers.
constexpr uint32_t kResampleSlackFrames = 256;

}  // namespace

TAcmStream::TAcmStream(const TAcmSource& Source, const TAcmTarget& Target, bool HighQuality)
    : FSource(Source), FTarget(Target), FDecoder(Source) {
  // Channels are mixed before the rate changes, so the resampler works on the target channel
  // count.
  if (Source.Rate != Target.Rate)
    FResampler = std::make_unique<TAcmResampler>(Source.Rate, Target.Rate, Target.Channels, HighQuality);
}

bool TAcmStream::IsValid() const { return FDecoder.IsValid() && (!FResampler || FResampler->IsValid()); }

uint32_t TAcmStream::DestBytesFor(uint32_t SourceBytes) const {
  // A short tail counts as a whole block. With resampling, the ratio and the slack are added; the
  // result is capped at 0x7FFFFFFF.
  const uint64_t blocks = (static_cast<uint64_t>(SourceBytes) + FSource.BlockAlign - 1) / FSource.BlockAlign;
  uint64_t frames = blocks * static_cast<uint64_t>(OutFramesPerBlock());
  if (Resampling() && frames > 0)
    frames = static_cast<uint64_t>(std::ceil(frames * FResampler->Ratio())) + kResampleSlackFrames;
  return static_cast<uint32_t>(std::min<uint64_t>(frames * FTarget.BlockAlign, 0x7FFFFFFF));
}

uint32_t TAcmStream::SourceBytesFor(uint32_t DestBytes) const {
  uint64_t frames = DestBytes / FTarget.BlockAlign;
  // Everything rounds down: 4096 bytes of 16-bit stereo is 1024 frames; at ratio 2 that is 512
  // frames, which is one IMA block of 505 frames.
  if (Resampling()) frames = static_cast<uint64_t>(std::floor(frames / FResampler->Ratio()));
  const uint64_t blocks = frames / static_cast<uint64_t>(OutFramesPerBlock());
  return static_cast<uint32_t>(std::min<uint64_t>(blocks * FSource.BlockAlign, 0x7FFFFFFF));
}

uint32_t TAcmStream::SourceToTake(const TAcmStreamHeader& Header, uint32_t Room, bool End) const {
  const uint32_t block = static_cast<uint32_t>(FSource.BlockAlign);
  const uint32_t blocks = Header.cbSrcLength / block;
  uint32_t take = blocks;
  if (!Resampling()) {
    const uint32_t perBlock = static_cast<uint32_t>(OutFramesPerBlock() * FTarget.BlockAlign);
    // Without a rate change, each block's output is known exactly, so only the blocks that fit are
    // taken. If pending bytes filled the buffer, Room is 0 and nothing is taken.
    take = std::min(blocks, Room / perBlock);
  }
  // At the end, a short tail is added only when every whole block was also taken.
  if (End && take == blocks) return Header.cbSrcLength;
  return take * block;
}

bool TAcmStream::Produce(const uint8_t* Data, uint32_t Bytes, bool Flush) {
  FDecoded.clear();
  FDecoder.Decode(Data, static_cast<int32_t>(Bytes), FDecoded);
  const std::vector<double>* out = &FDecoded;
  if (FSource.Channels != FTarget.Channels) {
    AcmMixChannels(FDecoded, FSource.Channels, FTarget.Channels, FMixed);
    out = &FMixed;
  }
  if (Resampling()) {
    FResampled.clear();
    if (!FResampler->Process(*out, FResampled)) return false;
    if (Flush && !FResampler->Flush(FResampled)) return false;
    out = &FResampled;
  }
  if (FPendingRead > 0) {
    // Bytes already emitted are erased before new output is appended; bytes not yet sent stay
    // first.
    FPending.erase(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(FPendingRead));
    FPendingRead = 0;
  }
  AcmWritePcm(*out, FTarget.Bits, FPending);
  return true;
}

uint32_t TAcmStream::Emit(uint8_t* Dest, uint32_t Room) {
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(Room, FPending.size() - FPendingRead));
  if (n > 0) std::memcpy(Dest, FPending.data() + FPendingRead, n);
  FPendingRead += n;
  return n;
}

MMRESULT TAcmStream::Convert(TAcmStreamHeader& Header, uint32_t Flags) {
  const bool end = (Flags & ACM_STREAMCONVERTF_END) != 0;
  uint32_t written = Emit(Header.pbDst, Header.cbDstLength);
  const uint32_t take = SourceToTake(Header, Header.cbDstLength - written, end);
  const bool all = take == Header.cbSrcLength;
  // When every source byte is taken at the end, Produce runs even with no bytes so the resampler
  // is flushed. Later end calls add nothing new and only drain FPending.
  if (take > 0 || (end && all)) {
    // On failure the header's used lengths and status are left unchanged.
    if (!Produce(Header.pbSrc, take, end && all)) return ACMERR_NOTPOSSIBLE;
    written += Emit(Header.pbDst + written, Header.cbDstLength - written);
  }
  Header.cbSrcLengthUsed = take;
  Header.cbDstLengthUsed = written;
  Header.fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}

// Only pending output and the resampler are reset; the decoder is kept as it is.
void TAcmStream::Reset() {
  FPending.clear();
  FPendingRead = 0;
  if (FResampler) FResampler->Clear();
}
