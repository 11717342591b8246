#pragma once
// The arithmetic of the bitmap slider: rounding, and the logarithmic mapping between a position
// and the stored raw value.
#include <cmath>

// Nearest integer, ties to even.
inline int RoundEven(double Value) { return static_cast<int>(std::nearbyint(Value)); }

// Raw value for a position p in a range of R steps spanning S decibels; min .. max clamps.
int LogPositionToRaw(int Position, int Min, int Max, int SensitivityDb);
// The position shown for a raw value.
int LogRawToPosition(int Raw, int Min, int Max, int SensitivityDb);
