// Rate conversion quality, measured on sines: the level of an in-band tone, and what leaks to
// the image (upsampling) or alias (downsampling) frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "tests/platform/AcmTestSupport.h"

namespace {

using acmtest::ConvertAll;
using acmtest::Pcm;

std::vector<uint8_t> Sine16(double Frequency, int Rate, double Seconds, double Amplitude) {
  const int frames = static_cast<int>(Rate * Seconds);
  std::vector<uint8_t> bytes(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const auto v = static_cast<int16_t>(std::lround(32767.0 * Amplitude * std::sin(2 * std::numbers::pi * Frequency * i / Rate)));
    bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  return bytes;
}

// Amplitude (full scale = 1) of one frequency over the middle of the signal, through a
// 4-term Blackman-Harris window so that distant strong tones do not leak into the bin.
double Amplitude(const std::vector<uint8_t>& Bytes, int Rate, double Frequency) {
  const size_t total = Bytes.size() / 2;
  const size_t skip = total / 8, n = total - 2 * skip;
  double re = 0, im = 0, wsum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / (n - 1);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    const size_t k = skip + i;
    const double x = static_cast<int16_t>(Bytes[2 * k] | (Bytes[2 * k + 1] << 8)) / 32768.0;
    const double phase = 2 * std::numbers::pi * Frequency * static_cast<double>(k) / Rate;
    re += w * x * std::cos(phase);
    im -= w * x * std::sin(phase);
    wsum += w;
  }
  return 2 * std::hypot(re, im) / wsum;
}

double Db(double Ratio) { return 20 * std::log10(std::max(Ratio, 1e-12)); }

struct TRateCase {
  int From, To;
  double Tone;      // tone to pass through
  double Unwanted;  // tone whose image or alias must stay out of the output
};

std::vector<uint8_t> Resample(const std::vector<uint8_t>& In, const TRateCase& c, uint32_t OpenFlags) {
  const TAcmWaveFormat src = Pcm(16, 1, c.From), dst = Pcm(16, 1, c.To);
  std::vector<uint8_t> out;
  EXPECT_TRUE(ConvertAll(&src, &dst, In, 8192, OpenFlags, out));
  return out;
}

TEST(AcmRate, SineKeepsLevelAndLeavesNoImagesOrAliases) {
  constexpr double kAmplitude = 0.5;
  const TRateCase cases[] = {{44100, 22050, 1000, 15000}, {22050, 44100, 1000, 1000}};
  for (const auto& c : cases) {
    for (const bool high : {true, false}) {
      const uint32_t flags = high ? ACM_STREAMOPENF_NONREALTIME : 0;
      const auto tone = Resample(Sine16(c.Tone, c.From, 1.5, kAmplitude), c, flags);
      const double levelError = Db(Amplitude(tone, c.To, c.Tone) / kAmplitude);
      // Upsampling mirrors the tone around the old Nyquist frequency; downsampling folds a
      // tone above the new Nyquist frequency back around it.
      const double spurFrequency = c.To > c.From ? c.From - c.Unwanted : c.To - c.Unwanted;
      const auto source = c.To > c.From ? tone : Resample(Sine16(c.Unwanted, c.From, 1.5, kAmplitude), c, flags);
      const double spur = Db(Amplitude(source, c.To, spurFrequency) / kAmplitude);
      std::printf("[ rate     ] %d -> %d Hz %s: 1 kHz level %+.4f dB, %s at %.0f Hz %.1f dB\n", c.From, c.To,
                  high ? "cqHigh" : "cqLow ", levelError, c.To > c.From ? "image" : "alias", spurFrequency, spur);
      // Each second of input gives a second of output, give or take the rounding.
      EXPECT_NEAR(tone.size() / 2.0, 1.5 * c.To, 2.0);
      if (high) {
        EXPECT_LT(std::fabs(levelError), 0.1);
        EXPECT_LT(spur, -90.0);
      }
    }
  }
}

}  // namespace
