#pragma once
// Turns decoded samples into the chain's 16-bit interleaved ones.
#include <cstdint>
#include <vector>

struct AVFrame;

// Appends Frame's samples to Out as Channels (1 or 2) interleaved 16-bit values. Deeper and
// floating-point samples are rounded as the compression manager rounds them (to the nearest
// step, halves upwards, clipped); more channels are mixed down as it mixes them. False for a
// sample format that is not audio we know.
bool AppendFrameSamples(const AVFrame& Frame, int32_t Channels, std::vector<int16_t>& Out);

// Appends Source (From interleaved channels on the scale -1..1) to Out as Channels (1 or 2)
// interleaved 16-bit values, rounded and mixed down by the same rules.
void AppendMixedSamples(const std::vector<double>& Source, int32_t From, int32_t Channels, std::vector<int16_t>& Out);
