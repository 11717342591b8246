#pragma once
// The last link of the render chain: the player's wave output on the capture device, which
// plays what Last delivers into a WAV file as fast as the chain can deliver it. Raises EMMError
// when playing fails.
#include <string>

#include "engine/DSPComponent.h"

void PlayToWaveFile(TMMDSPComponent& Last, const std::string& Path);
