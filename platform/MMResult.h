#pragma once
// Result codes shared by the multimedia stand-ins (0 = success).
#include <cstdint>

using MMRESULT = uint32_t;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
