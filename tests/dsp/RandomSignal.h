/*
 * Seeded complex test signals: each seed gives the same values on every run with one standard
 * library.
 */
#pragma once
// Repeatable complex test signals for the transforms.
#include <cstdint>
#include <random>
#include <vector>

#include "dsp/FFTTypes.h"

inline std::vector<TfCplx> RandomSignal(int32_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<TfCplx> x(n);
  // Braced initialisation evaluates left to right, so re is drawn before im.
  for (auto& c : x) c = TfCplx{value(rng), value(rng)};
  return x;
}
