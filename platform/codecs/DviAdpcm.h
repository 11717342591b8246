#pragma once
// Headerless 4-bit IMA/DVI ADPCM streams (format tags 0x0033 and 0x0206 as DVI, 4-bit tag
// 0x0003 as IMA): every byte holds two codes, high nibble first; a stereo byte holds one frame,
// left in the high nibble and right in the low one. The decoder state runs on from call to call,
// so a stream can be decoded in pieces of any size.
#include <cstdint>

struct TADPCMState {
  int32_t Predictor[2];
  int16_t StepIndex[2];
};
static_assert(sizeof(TADPCMState) == 12, "the decoder state is 12 bytes");

// Each answers the number of 16-bit samples written to Dst (2 per source byte).
// DVI: difference floor((2n + 1) * step / 8), predictor saturated to 16 bits.
int32_t WMDVITOPCM(const uint8_t* Src, int32_t Bytes, int16_t* Dst, TADPCMState& State);
int32_t WSDVITOPCM(const uint8_t* Src, int32_t Bytes, int16_t* Dst, TADPCMState& State);
// IMA: differences from a table of their own, predictor kept in 16 bits (it wraps).
int32_t WMIMATOPCM(const uint8_t* Src, int32_t Bytes, int16_t* Dst, TADPCMState& State);
int32_t WSIMATOPCM(const uint8_t* Src, int32_t Bytes, int16_t* Dst, TADPCMState& State);

// The IMA difference for a step index and a 3-bit magnitude.
int32_t ImaStreamDifference(int32_t StepIndex, int32_t Magnitude);
