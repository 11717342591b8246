#pragma once
// IMA (DVI) ADPCM as stored in WAV files (format tag 0x0011): blocks that start with one
// 4-byte state header per channel, followed by 4-byte groups of eight 4-bit codes per channel.
#include <cstdint>

// The largest number of sample frames a block of BlockAlign bytes can hold.
int32_t ImaFramesPerBlock(int32_t BlockAlign, int32_t Channels);

// Frames held by the first Bytes bytes of a block (a short last block still holds the
// frames its complete groups code); never more than SamplesPerBlock. 0 without a full header.
int32_t ImaFramesInBytes(int32_t Bytes, int32_t Channels, int32_t SamplesPerBlock);

// Decodes a block of Bytes bytes (Bytes may be short of the block size at the end of the data)
// into Frames interleaved 16-bit frames, Frames from ImaFramesInBytes.
void ImaDecodeBlock(const uint8_t* Block, int32_t Channels, int32_t Frames, int16_t* Out);
