#pragma once
// Result codes of the RIFF INFO and DISP operations (0 = success).
#include <cstdint>

constexpr int32_t riffErrBadParam = 2;
constexpr int32_t riffErrIO = 3;
constexpr int32_t riffErrNoMemory = 4;
