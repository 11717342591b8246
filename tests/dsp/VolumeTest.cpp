/*
 * Checks the volume component and the pcmVolume routine: the gain law that combines volume and
 * panning, 16-bit floor-and-limit scaling, 8-bit samples centred on 128, pushed and pulled
 * buffers, and rejection of non-PCM formats. OpenVolume sets a PCM format and calls Opened before
 * any buffer is pushed. Push wraps samples in a TestBuffer, hands its header to BufferReady and
 * reads the samples back. A gain of 16384 is unity, because scaled samples are divided by 16384.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ChainHelpers.h"
#include "dsp/PcmVolume.h"
#include "dsp/Volume.h"
#include "engine/Errors.h"

namespace {

// A fixed seed gives the same full-range noise on every call, including -32768.
std::vector<int16_t> Noise16(size_t n) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> v(-32768, 32767);
  std::vector<int16_t> out(n);
  for (auto& s : out) s = static_cast<int16_t>(v(rng));
  return out;
}

// Runs one pushed buffer through an opened volume component.
template <typename T>
std::vector<T> Push(TMMVolume& volume, const std::vector<T>& samples) {
  TestBuffer buffer(samples);
  volume.BufferReady(buffer.Header());
  return buffer.As<T>();
}

struct OpenVolume {
  OpenVolume(uint16_t bits, uint16_t channels) {
    TWaveFormatEx format = PcmFormat(bits, channels, 44100);
    volume.SetPWaveFormat(&format);
    volume.Opened();
  }
  TMMVolume volume;
};

}  // namespace

TEST(Volume, DefaultSettingsLeaveBuffersBitIdentical) {
  for (uint16_t channels : {1, 2}) {
    OpenVolume v(16, channels);
    const std::vector<int16_t> in = Noise16(4096);
    EXPECT_EQ(Push(v.volume, in), in);
    OpenVolume v8(8, channels);
    const std::vector<uint8_t> bytes = {0, 1, 127, 128, 129, 255};
    EXPECT_EQ(Push(v8.volume, bytes), bytes);
  }
}

TEST(Volume, GainLawAttenuatesOnlyTheChannelTheBalancePointsAwayFrom) {
  struct Case {
    int32_t volume, panning, left, right;
  };
  // Positive panning scales the left gain by (16384 - panning) / 16384: volume 16384 at panning
  // 8192 gives 8192; 10000 at panning 1 gives 9999.39, truncated to 9999; 32768 at panning -4096
  // gives a right gain of 24576.
  const Case cases[] = {
      {16384, 0, 16384, 16384},  {16384, 8192, 8192, 16384}, {16384, -8192, 16384, 8192},
      {16384, 16384, 0, 16384},  {16384, -16384, 16384, 0},  {10000, 1, 9999, 10000},  // truncated
      {32768, -4096, 32768, 24576}, {0, 5000, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 makes an output that CalcVolume never writes fail the check.
    int32_t left = -1, right = -1;
    CalcVolume(16384, c.volume, c.panning, left, right);
    EXPECT_EQ(left, c.left) << c.volume << "/" << c.panning;
    EXPECT_EQ(right, c.right) << c.volume << "/" << c.panning;
    TMMVolume volume;
    volume.SetVolume(c.volume);
    volume.SetPanning(c.panning);
    EXPECT_EQ(volume.LeftGain(), c.left);
    EXPECT_EQ(volume.RightGain(), c.right);
  }
}

TEST(Volume, SixteenBitScalingFloorsAndLimits) {
  const TWaveFormatEx mono = PcmFormat(16, 1, 44100);
  struct Case {
    int32_t gain;
    std::vector<int16_t> in, out;
    bool limited;
  };
  // Gain 32768 doubles, so 16384 becomes 32768, limited to 32767; gain 8192 halves with floor, so
  // -3 becomes -2 and 3 becomes 1; gain 65536 takes 8192 to 32768, again limited.
  const Case cases[] = {
      {32768, {1000, 16383, 16384, -16384, -16385, -32768}, {2000, 32766, 32767, -32768, -32768, -32768}, true},
      {32768, {100, -100}, {200, -200}, false},
      {8192, {-1, 1, -3, 3}, {-1, 0, -2, 1}, false},  // an arithmetic shift: floor, not toward zero
      {0, {12345, -32768, 1}, {0, 0, 0}, false},
      {65536, {8191, 8192, -8193}, {32764, 32767, -32768}, true},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> data = c.in;
    // The length is in bytes, two per sample; the result is true only when some sample had to be
    // limited.
    EXPECT_EQ(pcmVolume(&mono, data.data(), static_cast<int32_t>(data.size() * 2), c.gain, 16384), c.limited)
        << c.gain;
    EXPECT_EQ(data, c.out) << c.gain;
  }
}

TEST(Volume, LongBuffersMatchPerSampleFloorAndLimit) {
  // Long runs go through the wide loop; odd lengths and gains outside 0 ... 65536 through the
  // per-sample one. Out-of-range gains still give limited samples, never wrapped ones.
  struct Case {
    uint16_t channels;
    size_t samples;
    int32_t left, right;
  };
  const Case cases[] = {
      {2, 4096, 8192, 24576}, {2, 4096, 32768, 16000}, {1, 4099, 40000, 40000},
      {1, 4099, 12345, 12345}, {2, 1002, 70000, -5000}, {1, 777, -16384, -16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, gains " << c.left << "/" << c.right);
    const TWaveFormatEx format = PcmFormat(16, c.channels, 44100);
    const std::vector<int16_t> in = Noise16(c.samples);
    std::vector<int16_t> data = in;
    const bool limited = pcmVolume(&format, data.data(), static_cast<int32_t>(2 * data.size()), c.left, c.right);
    bool anyLimited = false;
    for (size_t i = 0; i < in.size(); ++i) {
      const int64_t gain = (c.channels == 2 && i % 2 == 1) ? c.right : c.left;
      int64_t v = in[i] * gain;
      // Subtracting 16383 from negative products turns truncating division into floor: -1 becomes
      // -16384 / 16384 = -1 rather than 0.
      v = (v >= 0 ? v : v - 16383) / 16384;  // floor
      const int64_t want = std::clamp<int64_t>(v, -32768, 32767);
      anyLimited |= want != v;
      // ASSERT stops at the first mismatch so a wrong case does not report thousands of samples.
      ASSERT_EQ(data[i], want) << "sample " << i;
    }
    EXPECT_EQ(limited, anyLimited);
  }
}

TEST(Volume, PanningOnStereoAndMono) {
  {
    OpenVolume v(16, 2);
    v.volume.SetPanning(-16384);
    EXPECT_EQ(Push(v.volume, std::vector<int16_t>{1000, 1000, -7, -7}), (std::vector<int16_t>{1000, 0, -7, 0}));
    v.volume.SetPanning(16384);
    EXPECT_EQ(Push(v.volume, std::vector<int16_t>{1000, 1000, -7, -7}), (std::vector<int16_t>{0, 1000, 0, -7}));
  }
  {
    // Mono follows the left gain: panning right attenuates it, panning left does not.
    OpenVolume v(16, 1);
    v.volume.SetVolume(8192);
    v.volume.SetPanning(-16384);
    // Volume 8192 with panning -16384 keeps the left gain at 8192, so 1000 halves to 500; panning
    // 8192 lowers it to 4096, giving 250.
    EXPECT_EQ(Push(v.volume, std::vector<int16_t>{1000, -1000}), (std::vector<int16_t>{500, -500}));
    v.volume.SetPanning(8192);
    EXPECT_EQ(Push(v.volume, std::vector<int16_t>{1000, -1000}), (std::vector<int16_t>{250, -250}));
  }
}

TEST(Volume, EightBitSamplesAreCentredOn128) {
  OpenVolume stereo(8, 2);
  stereo.volume.SetPanning(8192);
  // Left samples move halfway to 128; right samples are unchanged.
  EXPECT_EQ(Push(stereo.volume, std::vector<uint8_t>{0, 0, 255, 255, 130, 126, 128, 1}),
            (std::vector<uint8_t>{64, 0, 191, 255, 129, 126, 128, 1}));

  OpenVolume silent(8, 1);
  silent.volume.SetVolume(0);
  EXPECT_EQ(Push(silent.volume, std::vector<uint8_t>{0, 77, 200, 255}), (std::vector<uint8_t>{128, 128, 128, 128}));

  const TWaveFormatEx mono8 = PcmFormat(8, 1, 8000);
  std::vector<uint8_t> loud = {0, 64, 192, 255};
  // Doubling moves 64 to 0 and 192 to 256, limited to 255, so the call reports limiting.
  EXPECT_TRUE(pcmVolume(&mono8, loud.data(), 4, 32768, 16384));
  EXPECT_EQ(loud, (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(Volume, NonPcmOrMissingFormatLeavesTheBufferUntouched) {
  TWaveFormatEx adpcm = PcmFormat(16, 2, 44100);
  adpcm.wFormatTag = 2;
  std::vector<int16_t> data = {100, 200, 300, 400};
  // Format tag 2 is not PCM, so even zero gains, which would otherwise silence the buffer, leave
  // it untouched.
  EXPECT_FALSE(pcmVolume(&adpcm, data.data(), 8, 0, 0));
  EXPECT_FALSE(pcmVolume(nullptr, data.data(), 8, 0, 0));
  EXPECT_EQ(data, (std::vector<int16_t>{100, 200, 300, 400}));

  TMMVolume volume;
  EXPECT_THROW(
      {
        try {
          volume.SetPWaveFormat(&adpcm);
        } catch (const EMMVolumeError& e) {
          EXPECT_STREQ(e.what(), "Invalid WaveFormat");
          throw;
        }
      },
      EMMVolumeError);
}

TEST(Volume, DisabledClosedAndPulledBuffers) {
  OpenVolume v(16, 1);
  v.volume.SetVolume(0);
  v.volume.SetEnabled(false);
  // A disabled or closed component passes buffers through unchanged even at volume 0.
  EXPECT_EQ(Push(v.volume, std::vector<int16_t>{5, 6}), (std::vector<int16_t>{5, 6}));
  v.volume.SetEnabled(true);
  EXPECT_EQ(Push(v.volume, std::vector<int16_t>{5, 6}), (std::vector<int16_t>{0, 0}));
  v.volume.Closed();
  EXPECT_EQ(Push(v.volume, std::vector<int16_t>{5, 6}), (std::vector<int16_t>{5, 6}));

  // Pulled: the input fills the buffer first, then it is scaled.
  FillingSource source(Bytes(std::vector<int16_t>{1000, -1000, 3}));
  TWaveFormatEx format = PcmFormat(16, 1, 22050);
  source.SetPWaveFormat(&format);
  TMMVolume volume;
  volume.SetInput(&source);
  volume.Opened();
  volume.SetVolume(8192);
  TestBuffer buffer(std::vector<int16_t>(3, 0));
  bool more = false;
  volume.BufferLoad(buffer.Header(), more);
  // The third sample, 3 at half gain, floors to 1.
  EXPECT_EQ(buffer.As<int16_t>(), (std::vector<int16_t>{500, -500, 1}));
}
