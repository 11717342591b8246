/*
 * Applies gain envelopes to 8- and 16-bit PCM one buffer at a time. pcmVolumeFade takes the list's
 * byte position as the first byte of the buffer and advances it. It then walks the buffer in
 * pieces bounded by the list's points, found by the binary search in SegmentAt, which needs the
 * points in position order (Sort after adding). Each piece goes to FadePiece with the gains at its
 * start and at its end. Pieces that are unity at both ends are skipped, and pieces that are silent
 * at both ends are filled with silence.
 */
#include "sources/FadeList.h"

#include <algorithm>
#include <cstring>

#include "engine/PcmClip.h"

namespace {

// Integer interpolation that truncates toward zero. A span of zero or less yields To, so two
// points at one position jump straight to the later gains. Example: From 0, To 16384, At 512, Span
// 2048 gives 4096.
int32_t Lerp(int32_t From, int32_t To, int64_t At, int64_t Span) {
  if (Span <= 0) return To;
  return static_cast<int32_t>(From + (static_cast<int64_t>(To - From) * At) / Span);
}

bool IsUnity(const TMMFadePoint& P) { return P.LeftGain == kUnityGain && P.RightGain == kUnityGain; }
bool IsSilent(const TMMFadePoint& P) { return P.LeftGain == 0 && P.RightGain == 0; }

// The 64-bit product keeps large gains from overflowing. Example: sample 1000 at gain 8192 gives
// 500. Gains above unity can leave the 8- or 16-bit range, so the callers clip the result.
int32_t Scale(int32_t Sample, int32_t Gain) {
  return static_cast<int32_t>((static_cast<int64_t>(Sample) * Gain) / kUnityGain);
}

// One piece between Start and Start + Bytes inside a segment whose gains run from From (at
// byte SegStart) to To (at byte SegEnd).
void FadePiece(const TWaveFormatEx* Format, uint8_t* Data, int32_t Start, int32_t Bytes, const TMMFadePoint& From,
               const TMMFadePoint& To) {
  const int32_t channels = Format->nChannels;
  const int32_t block = Format->nBlockAlign;
  const bool eight = Format->wBitsPerSample == 8;
  // Silence is 128 for unsigned 8-bit samples and 0 for signed 16-bit samples.
  if (IsSilent(From) && IsSilent(To)) {
    std::memset(Data, eight ? 128 : 0, static_cast<size_t>(Bytes));
    return;
  }
  const int64_t span = static_cast<int64_t>(To.Position) - From.Position;
  for (int32_t at = 0; at + block <= Bytes; at += block) {
    // The gain is taken at each frame's own byte offset from From, and all channels of a frame
    // share it. Only whole frames are processed, so a trailing partial frame is left as it is.
    const int64_t offset = static_cast<int64_t>(Start) + at - From.Position;
    const int32_t left = Lerp(From.LeftGain, To.LeftGain, offset, span);
    const int32_t right = Lerp(From.RightGain, To.RightGain, offset, span);
    for (int32_t ch = 0; ch < channels; ++ch) {
      // Only a two-channel frame uses the right gain, for its second sample; every channel of any
      // other layout gets the left gain.
      const int32_t gain = (channels == 2 && ch == 1) ? right : left;
      if (eight) {
        uint8_t& s = Data[at + ch];
        // Unsigned 8-bit samples are centred on 128: shift to signed, scale, clip, then shift
        // back.
        s = static_cast<uint8_t>(pcmSampleClip8(Scale(s - 128, gain)) + 128);
      } else {
        int16_t s;
        // Copying through memcpy reads the sample without needing Data to be 2-byte aligned.
        std::memcpy(&s, Data + at + 2 * ch, 2);
        s = static_cast<int16_t>(pcmSampleClip16(Scale(s, gain)));
        std::memcpy(Data + at + 2 * ch, &s, 2);
      }
    }
  }
}

}  // namespace

// Both sides start at Gain, and only one side is lowered. Example: Gain 16384 with Panning 16384
// gives left 8192 and right 16384. Panning 0 takes the else branch, where the factor is
// 32768/32768, so both sides stay at Gain.
TMMFadePoint SplitPanning(int32_t Position, int32_t Gain, int32_t Panning) {
  TMMFadePoint p{Position, Gain, Gain, Gain};
  if (Panning > 0) {
    p.LeftGain = static_cast<int32_t>(static_cast<int64_t>(Gain) * (kPanScale - Panning) / kPanScale);
  } else {
    p.RightGain = static_cast<int32_t>(static_cast<int64_t>(Gain) * (kPanScale + Panning) / kPanScale);
  }
  return p;
}

void TMMFadeList::Clear() {
  FPoints.clear();
  FPosition = 0;
}

void TMMFadeList::Sort() {
  std::stable_sort(FPoints.begin(), FPoints.end(),
                   [](const TMMFadePoint& a, const TMMFadePoint& b) { return a.Position < b.Position; });
}

// upper_bound finds the first point strictly after Bytes, and one less is the last point at or
// before it. Among equal positions this is the last one added. Example: points at 0, 1000 and 2000
// with Bytes 1000 give index 1.
int32_t TMMFadeList::SegmentAt(int32_t Bytes) const {
  const auto after = std::upper_bound(FPoints.begin(), FPoints.end(), Bytes,
                                      [](int32_t b, const TMMFadePoint& p) { return b < p.Position; });
  return static_cast<int32_t>(after - FPoints.begin()) - 1;
}

// Outside the points the gains of the nearest end point hold. The returned Position is the asked
// byte, not a point's position.
TMMFadePoint TMMFadeList::GainsAt(int32_t Bytes) const {
  if (FPoints.empty()) return {Bytes, kUnityGain, kUnityGain, kUnityGain};
  const int32_t i = SegmentAt(Bytes);
  if (i < 0) return {Bytes, FPoints.front().Gain, FPoints.front().LeftGain, FPoints.front().RightGain};
  if (i + 1 >= Count()) return {Bytes, FPoints.back().Gain, FPoints.back().LeftGain, FPoints.back().RightGain};
  const TMMFadePoint& a = FPoints[static_cast<size_t>(i)];
  const TMMFadePoint& b = FPoints[static_cast<size_t>(i) + 1];
  const int64_t span = static_cast<int64_t>(b.Position) - a.Position;
  const int64_t at = static_cast<int64_t>(Bytes) - a.Position;
  return {Bytes, Lerp(a.Gain, b.Gain, at, span), Lerp(a.LeftGain, b.LeftGain, at, span),
          Lerp(a.RightGain, b.RightGain, at, span)};
}

void pcmVolumeFade(const TWaveFormatEx* Format, void* Data, int32_t Bytes, TMMFadeList& List) {
  const int32_t start = List.Position();
  // The position moves before any check, so buffers in other formats, empty lists or a
  // non-positive Bytes still keep it in step with the stream.
  List.SetPosition(start + std::max(Bytes, 0));
  const bool pcm = Format != nullptr && Format->wFormatTag == WAVE_FORMAT_PCM &&
                   (Format->wBitsPerSample == 8 || Format->wBitsPerSample == 16) && Format->nBlockAlign > 0;
  if (!pcm || Bytes <= 0 || List.Count() == 0) return;
  auto* bytes = static_cast<uint8_t*>(Data);
  const int32_t block = Format->nBlockAlign;
  const int32_t end = start + Bytes;
  for (int32_t at = start; at < end;) {
    const int32_t i = List.SegmentAt(at);
    // Before the first point and after the last the gains stand still.
    const bool still = i < 0 || i + 1 >= List.Count();
    // The piece ends at the first point while before it, at the buffer end past the last point,
    // and otherwise at the next point.
    const int32_t next = i < 0 ? List[0].Position : (still ? end : List[i + 1].Position);
    // Pieces keep whole sample frames.
    const int32_t wanted = std::max(std::min(end, next) - at, 1);
    // Rounded up to whole frames and then cut at the buffer end. Example: block 4, at 0, next 10
    // and end 64 give wanted 10 and n 12.
    const int32_t n = std::min((wanted + block - 1) / block * block, end - at);
    const TMMFadePoint here = List.GainsAt(at);
    // In a still region the end gains equal the start gains, so FadePiece applies a constant gain
    // over span n.
    const TMMFadePoint there = still ? TMMFadePoint{at + n, here.Gain, here.LeftGain, here.RightGain} : List[i + 1];
    if (!(IsUnity(here) && IsUnity(there))) FadePiece(Format, bytes + (at - start), at, n, here, there);
    at += n;
  }
}
