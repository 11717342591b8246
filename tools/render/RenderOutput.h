#pragma once
// The last link of the render chain: it plays what Last delivers into a WAV file as fast as the
// chain can deliver it. Raises EMMError when playing fails.
#include <string>

#include "engine/DSPComponent.h"

void PlayToWaveFile(TMMDSPComponent& Last, const std::string& Path);

// Whether the player's own wave output device writes the file (else a plain puller stands in).
bool RenderUsesWaveOut();
