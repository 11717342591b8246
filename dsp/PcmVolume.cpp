/*
 * Scales 8-bit unsigned and 16-bit signed PCM in place by integer gains, where a gain of 16384
 * leaves a sample unchanged. Every result is limited to the sample range, and each routine reports
 * whether any sample was limited. pcmVolume picks the routine from the format and turns the byte
 * length into a count. CalcVolume derives a left and a right gain from one volume and a panning
 * measured against a base.
 */
#include "dsp/PcmVolume.h"

#include <limits>

namespace {

int32_t ClampToInt32(int64_t Value) {
  if (Value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (Value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(Value);
}

// Floor division by 16384 (an arithmetic shift: -1 at gain 8192 stays -1), then the limits.
// The product is formed in 64 bits so that gains outside 0 ... 65536 still give a limited
// sample instead of overflowing.
template <int32_t Lo, int32_t Hi>
inline int32_t Scale(int32_t Sample, int32_t Gain, bool& Limited) {
  const int64_t v = (static_cast<int64_t>(Sample) * Gain) >> 14;
  if (v > Hi) { Limited = true; return Hi; }
  if (v < Lo) { Limited = true; return Lo; }
  return static_cast<int32_t>(v);
}

inline uint8_t Scale8(uint8_t Sample, int32_t Gain, bool& Limited) {
  // 8-bit samples are centred on 128 first: 200 becomes 72, which at gain 32768 becomes 144, is
  // limited to 127 and is stored as 255.
  return static_cast<uint8_t>(Scale<-128, 127>(int32_t{Sample} - 128, Gain, Limited) + 128);
}

inline int16_t Scale16(int16_t Sample, int32_t Gain, bool& Limited) {
  return static_cast<int16_t>(Scale<-32768, 32767>(Sample, Gain, Limited));
}

// Every second sample takes the second gain (a mono run passes the same gain twice). Within
// |gain| <= 65536 a 32-bit product is exact, and the branch-free form lets the compiler work
// on several samples at once.
bool Scale16Run(int16_t* Data, int32_t Count, int32_t EvenGain, int32_t OddGain) {
  const bool exact32 = EvenGain >= -65536 && EvenGain <= 65536 && OddGain >= -65536 && OddGain <= 65536;
  if (!exact32) {
    bool limited = false;
    for (int32_t i = 0; i < Count; ++i) Data[i] = Scale16(Data[i], (i & 1) ? OddGain : EvenGain, limited);
    return limited;
  }
  int32_t gains[8];
  for (int32_t u = 0; u < 8; ++u) gains[u] = (u & 1) ? OddGain : EvenGain;
  int32_t clipped = 0;
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    for (int32_t u = 0; u < 8; ++u) {
      const int32_t v = (int32_t{Data[i + u]} * gains[u]) >> 14;
      const int32_t c = v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
      // v ^ c is nonzero only when the value was clamped (for example 40000 against 32767), so
      // OR-ing collects the flag without a branch.
      clipped |= v ^ c;
      Data[i + u] = static_cast<int16_t>(c);
    }
  }
  bool limited = false;
  // The first loop stops at a multiple of 8, so i & 1 still picks the matching even or odd gain
  // for the tail.
  for (; i < Count; ++i) Data[i] = Scale16(Data[i], gains[i & 1], limited);
  clipped |= limited;
  return clipped != 0;
}

}  // namespace

void CalcVolume(int32_t Base, int32_t Volume, int32_t Panning, int32_t& Left, int32_t& Right) {
  // A zero base would divide by zero below, so both sides simply take the volume.
  if (Base == 0) {
    Left = Right = Volume;
    return;
  }
  if (Panning > 0) {
    // Positive panning lowers only the left side: base 100, panning 25 and volume 80 give left 60
    // and right 80. Panning 0 takes the other branch and leaves both sides at the volume.
    Left = ClampToInt32((static_cast<int64_t>(Base) - Panning) * Volume / Base);
    Right = Volume;
  } else {
    Left = Volume;
    Right = ClampToInt32((static_cast<int64_t>(Base) + Panning) * Volume / Base);
  }
}

bool pcmVolume8M(uint8_t* Data, int32_t Count, int32_t Gain) {
  if (Gain == kUnityGain) return false;
  bool limited = false;
  for (int32_t i = 0; i < Count; ++i) Data[i] = Scale8(Data[i], Gain, limited);
  return limited;
}

bool pcmVolume8S(uint8_t* Data, int32_t Count, int32_t LeftGain, int32_t RightGain) {
  if (LeftGain == kUnityGain && RightGain == kUnityGain) return false;
  bool limited = false;
  for (int32_t i = 0; i < Count; ++i) {
    Data[2 * i] = Scale8(Data[2 * i], LeftGain, limited);
    Data[2 * i + 1] = Scale8(Data[2 * i + 1], RightGain, limited);
  }
  return limited;
}

bool pcmVolume16M(int16_t* Data, int32_t Count, int32_t Gain) {
  if (Gain == kUnityGain) return false;
  return Scale16Run(Data, Count, Gain, Gain);
}

bool pcmVolume16S(int16_t* Data, int32_t Count, int32_t LeftGain, int32_t RightGain) {
  if (LeftGain == kUnityGain && RightGain == kUnityGain) return false;
  // Count is in frames; the interleaved samples alternate left and right, so even indices take
  // LeftGain.
  return Scale16Run(Data, 2 * Count, LeftGain, RightGain);
}

bool pcmVolume(const TWaveFormatEx* Format, void* Buffer, int32_t Length, int32_t LeftGain, int32_t RightGain) {
  if (Format == nullptr || Format->wFormatTag != WAVE_FORMAT_PCM || Buffer == nullptr || Length <= 0)
    return false;
  const bool stereo = Format->nChannels == 2;
  if (Format->wBitsPerSample == 8) {
    auto* data = static_cast<uint8_t*>(Buffer);
    // Length is in bytes: 8-bit stereo has Length/2 frames, 16-bit mono has Length/2 samples and
    // 16-bit stereo has Length/4 frames. Bytes left over from a partial frame are not scaled.
    return stereo ? pcmVolume8S(data, Length / 2, LeftGain, RightGain) : pcmVolume8M(data, Length, LeftGain);
  }
  auto* data = static_cast<int16_t*>(Buffer);
  return stereo ? pcmVolume16S(data, Length / 4, LeftGain, RightGain) : pcmVolume16M(data, Length / 2, LeftGain);
}
