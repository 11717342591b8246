/*
 * Maps between the linear raw value and the logarithmic position with raw = R × (20·log10(p / R) +
 * S) / S and its inverse, where S is the sensitivity in positive decibels. Both directions clamp
 * to Min..Max and map 0 to 0.
 */
#include "skin/SliderMath.h"

#include <algorithm>

int LogPositionToRaw(int Position, int Min, int Max, int SensitivityDb) {
  if (Position == 0) return std::clamp(0, Min, Max);
  const double R = static_cast<double>(Max) - Min;
  const double S = -static_cast<double>(SensitivityDb);
  const double Ratio = Position / R;
  // A logarithm of nothing or less has no place on the scale: it is the bottom.
  if (Ratio <= 0 || R <= 0) return Min;
  // For range 0..100 and S 24, p 50 gives about 74.9, rounded to 75, and 75 maps back to 50.
  const double Raw = R * (20.0 * std::log10(Ratio) + S) / S;
  return static_cast<int>(std::clamp<double>(std::nearbyint(std::clamp(Raw, -2e9, 2e9)), Min, Max));
}

int LogRawToPosition(int Raw, int Min, int Max, int SensitivityDb) {
  if (Raw == 0) return std::clamp(0, Min, Max);
  const double R = static_cast<double>(Max) - Min;
  const double S = -static_cast<double>(SensitivityDb);
  if (R <= 0) return Min;
  const double Value = R * std::pow(10.0, (Raw * S / R - S) / 20.0);
  return static_cast<int>(std::clamp<double>(std::nearbyint(std::min(Value, 2e9)), Min, Max));
}
