#pragma once
// Turns one decoded FFmpeg frame into the chain's 16-bit interleaved samples.
#include <cstdint>
#include <vector>

struct AVFrame;

// Appends Frame's samples to Out as Channels (1 or 2) interleaved 16-bit values. Deeper and
// floating-point samples are rounded as the compression manager rounds them (to the nearest
// step, halves upwards, clipped); more channels are mixed down as it mixes them. False for a
// sample format that is not audio we know.
bool AppendFrameSamples(const AVFrame& Frame, int32_t Channels, std::vector<int16_t>& Out);
