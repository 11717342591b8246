#pragma once
// The last link of the render chain: the player's wave output on the capture device, which
// plays what Last delivers into a WAV file as fast as the chain can deliver it. Raises EMMError
// when playing fails.
#include <cstdint>
#include <string>

#include "engine/DSPComponent.h"

// Larger buffers mean fewer hand-overs between the output's threads.
void PlayToWaveFile(TMMDSPComponent& Last, const std::string& Path, int32_t BufferSize);
