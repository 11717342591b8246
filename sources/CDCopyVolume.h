#pragma once
// The gain the CD reader applies to the audio it copies: 16-bit stereo samples, both channels
// alike, in 2.14 fixed point (16384 = unchanged), limited to the sample range.
//
// It stands in for the volume routine of the signal-processing layer, which this layer does
// not link against yet; the arithmetic is the same (64-bit products, truncated toward zero).
#include <cstdint>

// True when a sample had to be limited.
bool ApplyCopyVolume(void* Buffer, int32_t Bytes, int32_t Gain);
