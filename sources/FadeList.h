#pragma once
// Gain envelopes over a stream of PCM bytes: points of (byte position, gain, left gain, right
// gain), gains scaled so that 16384 leaves a sample unchanged, applied piece by piece with the
// gains moving linearly from one point to the next.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/WaveFormat.h"

constexpr int32_t kUnityGain = 16384;
constexpr int32_t kPanScale = 32768;

struct TMMFadePoint {
  int32_t Position;  // bytes
  int32_t Gain;
  int32_t LeftGain;
  int32_t RightGain;
};

// The left and right gains of a gain under a panning of -32768..32768: a positive panning
// lowers the left side, any other the right.
TMMFadePoint SplitPanning(int32_t Position, int32_t Gain, int32_t Panning);

class TMMFadeList {
 public:
  void Clear();
  void Add(const TMMFadePoint& Point) { FPoints.push_back(Point); }
  // Orders the points by position; equal positions keep the order they were added in.
  void Sort();
  int32_t Count() const { return static_cast<int32_t>(FPoints.size()); }
  const TMMFadePoint& operator[](int32_t Index) const { return FPoints[static_cast<size_t>(Index)]; }

  // The byte position the next processed byte has.
  int32_t Position() const { return FPosition; }
  void SetPosition(int32_t Bytes) { FPosition = Bytes; }
  // The gains at a byte position, interpolated between its neighbouring points; unity on an
  // empty list.
  TMMFadePoint GainsAt(int32_t Bytes) const;
  // The index of the last point at or before Bytes, -1 before the first.
  int32_t SegmentAt(int32_t Bytes) const;

 private:
  std::vector<TMMFadePoint> FPoints;
  int32_t FPosition = 0;
};

// Applies the list's gains to 8- or 16-bit PCM from the list's position on and advances the
// position by Bytes. Other formats pass unchanged (the position still advances).
void pcmVolumeFade(const TWaveFormatEx* Format, void* Data, int32_t Bytes, TMMFadeList& List);
