/*
 * Provides the last two stages of a conversion. AcmMixChannels replaces Out with the frames mixed
 * to the target channel count, and AcmWritePcm appends the quantised bytes to Out, so buffered
 * output can grow across calls.
 */
#include "platform/acm/AcmPcm.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kCentre = 2;
constexpr int32_t kLowFrequency = 3;

// Weight of each source channel on the left and right output.
void StereoWeights(int32_t From, std::vector<double>& Left, std::vector<double>& Right) {
  // Channel 0 goes left and channel 1 right. The centre goes to both sides at sqrt(0.5), the
  // low-frequency channel gets nothing, and further even channels go left and odd ones right. Each
  // side is then scaled to sum to 1; for 5.1 the left raw weights 1 + 0.707 + 0.707 = 2.414 become
  // 0.414 front and 0.293 for the others. From must be at least 2.
  Left.assign(static_cast<size_t>(From), 0.0);
  Right.assign(static_cast<size_t>(From), 0.0);
  Left[0] = 1.0;
  Right[1] = 1.0;
  for (int32_t ch = 2; ch < From; ++ch) {
    if (ch == kLowFrequency) continue;
    if (ch == kCentre) {
      Left[ch] = Right[ch] = std::sqrt(0.5);
    } else if (ch % 2 == 0) {
      Left[ch] = std::sqrt(0.5);
    } else {
      Right[ch] = std::sqrt(0.5);
    }
  }
  double leftSum = 0, rightSum = 0;
  for (int32_t ch = 0; ch < From; ++ch) { leftSum += Left[ch]; rightSum += Right[ch]; }
  for (int32_t ch = 0; ch < From; ++ch) { Left[ch] /= leftSum; Right[ch] /= rightSum; }
}

}  // namespace

void AcmMixChannels(const std::vector<double>& In, int32_t From, int32_t To, std::vector<double>& Out) {
  // Integer division ignores a trailing part frame.
  const size_t frames = In.size() / static_cast<size_t>(From);
  Out.resize(frames * static_cast<size_t>(To));
  if (From == To) { Out = In; return; }
  if (To == 1) {
    for (size_t f = 0; f < frames; ++f) {
      double sum = 0;
      for (int32_t ch = 0; ch < From; ++ch) sum += In[f * From + ch];
      // The mean of all channels cannot leave the input range.
      Out[f] = sum / From;
    }
    return;
  }
  if (From == 1) {
    // Mono to stereo copies each sample to both sides; Out is laid out as two channels here.
    for (size_t f = 0; f < frames; ++f) Out[2 * f] = Out[2 * f + 1] = In[f];
    return;
  }
  // Only three or more channels mixed to stereo reach this point.
  std::vector<double> left, right;
  StereoWeights(From, left, right);
  for (size_t f = 0; f < frames; ++f) {
    double l = 0, r = 0;
    for (int32_t ch = 0; ch < From; ++ch) { l += left[ch] * In[f * From + ch]; r += right[ch] * In[f * From + ch]; }
    Out[2 * f] = l;
    Out[2 * f + 1] = r;
  }
}

void AcmWritePcm(const std::vector<double>& In, int32_t Bits, std::vector<uint8_t>& Out) {
  // Float sources may hold anything; a value that is not a number becomes silence.
  auto level = [](double x) { return std::isnan(x) ? 0.0 : x; };
  const size_t start = Out.size();
  if (Bits == 8) {
    Out.resize(start + In.size());
    uint8_t* out = Out.data() + start;
    for (double s : In) {
      // floor(x * 128 + 0.5) rounds halves upwards, then the value is clipped: 1.0 gives 128,
      // clipped to 127, stored as 255; -1.0 stores 0; silence stores 128.
      const double v = std::clamp(std::floor(level(s) * 128.0 + 0.5), -128.0, 127.0);
      *out++ = static_cast<uint8_t>(static_cast<int32_t>(v) + 128);
    }
    return;
  }
  Out.resize(start + 2 * In.size());
  uint8_t* out = Out.data() + start;
  for (double s : In) {
    // Stored as little-endian 16-bit values, two bytes per sample.
    const auto v = static_cast<int16_t>(std::clamp(std::floor(level(s) * 32768.0 + 0.5), -32768.0, 32767.0));
    *out++ = static_cast<uint8_t>(v & 0xFF);
    *out++ = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
}
