#pragma once
// Scaling PCM samples by gains in 2.14 fixed point (16384 = unity).
#include <cstdint>

#include "engine/WaveFormat.h"

constexpr int32_t kUnityGain = 16384;

// The balance only attenuates the channel it points away from, linearly; the other keeps
// Volume. Products in 64 bits, divided with truncation toward zero.
void CalcVolume(int32_t Base, int32_t Volume, int32_t Panning, int32_t& Left, int32_t& Right);

// Scales Buffer in place; true when a sample had to be limited. Nothing (false) for an absent
// or non-PCM format. Mono data uses LeftGain only; any depth but 8 bits is taken as 16-bit.
bool pcmVolume(const TWaveFormatEx* Format, void* Buffer, int32_t Length, int32_t LeftGain, int32_t RightGain);

// The workers: Count samples (mono) or frames (stereo).
bool pcmVolume8M(uint8_t* Data, int32_t Count, int32_t Gain);
bool pcmVolume8S(uint8_t* Data, int32_t Count, int32_t LeftGain, int32_t RightGain);
bool pcmVolume16M(int16_t* Data, int32_t Count, int32_t Gain);
bool pcmVolume16S(int16_t* Data, int32_t Count, int32_t LeftGain, int32_t RightGain);
