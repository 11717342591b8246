#pragma once
// Stretches of a wave in samples: the cut list a caller gives to leave parts out, and the
// regions a wave actually plays.
#include <cstdint>
#include <vector>

struct TMMCutRegion {
  int32_t StartSample;
  int32_t StartByte;
  int32_t Length;       // samples
  int32_t LengthBytes;
};

using TMMCutList = std::vector<TMMCutRegion>;
