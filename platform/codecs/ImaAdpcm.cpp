#include "platform/codecs/ImaAdpcm.h"

#include <algorithm>

namespace {

constexpr int kMaxStepIndex = 88;

constexpr int16_t kStepTable[kMaxStepIndex + 1] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr int kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int32_t ReadInt16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// One channel of one block; the channel's codes sit in every Channels-th 4-byte group.
void DecodeChannel(const uint8_t* Block, int32_t Channel, int32_t Channels, int32_t Frames, int16_t* Out) {
  const uint8_t* header = Block + 4 * Channel;
  int value = ReadInt16(header);
  int index = header[2];
  // A damaged header must not index outside the step table.
  if (index > kMaxStepIndex) index = 0;
  const uint8_t* codes = Block + 4 * Channels + 4 * Channel;
  const int groupSkip = 4 * (Channels - 1);
  int16_t* out = Out + Channel;
  *out = static_cast<int16_t>(value);
  for (int32_t i = 1; i < Frames; ++i) {
    int code;
    if (i & 1) {
      code = *codes & 0x0F;
    } else {
      code = *codes++ >> 4;
      if ((i & 7) == 0) codes += groupSkip;
    }
    int step = kStepTable[index];
    const int magnitude = code & 7;
    index = std::clamp(index + kIndexAdjust[magnitude], 0, kMaxStepIndex);
    int diff = step >> 3;
    if (magnitude & 4) diff += step;
    if (magnitude & 2) diff += step >> 1;
    if (magnitude & 1) diff += step >> 2;
    value = (code & 8) ? std::max(value - diff, -32768) : std::min(value + diff, 32767);
    out += Channels;
    *out = static_cast<int16_t>(value);
  }
}

}  // namespace

int32_t ImaFramesPerBlock(int32_t BlockAlign, int32_t Channels) {
  return ImaFramesInBytes(BlockAlign, Channels, 0x7FFFFFFF);
}

int32_t ImaFramesInBytes(int32_t Bytes, int32_t Channels, int32_t SamplesPerBlock) {
  const int32_t header = 4 * Channels;
  if (Channels <= 0 || Bytes < header) return 0;
  const int32_t groups = (Bytes - header) / header;
  return std::min(8 * groups + 1, SamplesPerBlock);
}

void ImaDecodeBlock(const uint8_t* Block, int32_t Channels, int32_t Frames, int16_t* Out) {
  if (Frames <= 0) return;
  for (int32_t ch = 0; ch < Channels; ++ch) DecodeChannel(Block, ch, Channels, Frames, Out);
}
