#pragma once
// Test signals for the spectrum display: sines that land exactly on a bin centre.
#include <cmath>
#include <cstdint>
#include <vector>

// N frames of 16-bit PCM; each channel gets Amplitude * sin at the given bin (0 = silent).
inline std::vector<int16_t> BinSine(int N, int Channels, const std::vector<int>& Bins, double Amplitude) {
  std::vector<int16_t> out(static_cast<size_t>(N) * Channels, 0);
  for (int i = 0; i < N; ++i)
    for (int c = 0; c < Channels; ++c) {
      const int bin = Bins[c % Bins.size()];
      if (bin > 0)
        out[i * Channels + c] = static_cast<int16_t>(std::lround(Amplitude * std::sin(2 * M_PI * bin * i / N)));
    }
  return out;
}
