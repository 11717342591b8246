/*
 * Decodes WAV IMA ADPCM blocks one channel at a time. Each channel's header gives its first sample
 * and step index. Its codes are then read from every Channels-th 4-byte group, low nibble first,
 * and written at a stride of Channels into the interleaved output.
 */
#include "platform/codecs/ImaAdpcm.h"

#include <algorithm>

#include "platform/codecs/ImaTables.h"

namespace {

int32_t ReadInt16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// One channel of one block; the channel's codes sit in every Channels-th 4-byte group.
void DecodeChannel(const uint8_t* Block, int32_t Channel, int32_t Channels, int32_t Frames, int16_t* Out) {
  const uint8_t* header = Block + 4 * Channel;
  int value = ReadInt16(header);
  int index = header[2];
  // A damaged header must not index outside the step table.
  if (index > kImaMaxStepIndex) index = 0;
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
      // After the high nibble of a group's fourth byte, the other channels' groups are skipped.
      if ((i & 7) == 0) codes += groupSkip;
    }
    int step = kImaStepTable[index];
    const int magnitude = code & 7;
    index = std::clamp(index + kImaIndexAdjust[magnitude], 0, kImaMaxStepIndex);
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
  // Each round of groups holds 8 codes per channel, and the header adds one frame. Example: mono
  // with 256 bytes gives (256 - 4) / 4 = 63 groups, and 8 * 63 + 1 = 505 frames.
  const int32_t groups = (Bytes - header) / header;
  return std::min(8 * groups + 1, SamplesPerBlock);
}

void ImaDecodeBlock(const uint8_t* Block, int32_t Channels, int32_t Frames, int16_t* Out) {
  if (Frames <= 0) return;
  for (int32_t ch = 0; ch < Channels; ++ch) DecodeChannel(Block, ch, Channels, Frames, Out);
}
