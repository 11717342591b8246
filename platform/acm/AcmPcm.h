#pragma once
// Channel mixing and the final quantisation to 8- or 16-bit PCM bytes.
#include <cstdint>
#include <vector>

// Mixes interleaved frames of From channels to To (1 or 2) channels. Mono is the mean of all
// channels; stereo keeps the front pair and spreads further channels (the centre to both
// sides, the low-frequency channel left out, the rest alternating) at levels that cannot clip.
void AcmMixChannels(const std::vector<double>& In, int32_t From, int32_t To, std::vector<double>& Out);

// Rounds to the nearest step (halves upwards) and clips; 8-bit output is unsigned.
void AcmWritePcm(const std::vector<double>& In, int32_t Bits, std::vector<uint8_t>& Out);
