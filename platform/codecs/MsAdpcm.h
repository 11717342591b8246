#pragma once
// Microsoft ADPCM (format tag 0x0002): blocks that start with a predictor number, a step and
// two history samples per channel, followed by 4-bit codes (high nibble first), channels
// interleaved code by code.
#include <cstdint>
#include <vector>

struct TMsAdpcmCoef {
  int16_t Coef1;
  int16_t Coef2;
};

// The seven predictors every encoder uses when the format does not list its own.
const std::vector<TMsAdpcmCoef>& MsAdpcmStandardCoefs();

int32_t MsAdpcmFramesPerBlock(int32_t BlockAlign, int32_t Channels);
// Frames held by the first Bytes bytes of a block (see ImaFramesInBytes).
int32_t MsAdpcmFramesInBytes(int32_t Bytes, int32_t Channels, int32_t SamplesPerBlock);

// Decodes Frames interleaved 16-bit frames from a block. A predictor number beyond the table
// falls back to the first predictor.
void MsAdpcmDecodeBlock(const uint8_t* Block, int32_t Channels, int32_t Frames,
                        const std::vector<TMsAdpcmCoef>& Coefs, int16_t* Out);
