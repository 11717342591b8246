#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ChainHelpers.h"
#include "dsp/FFTFilter.h"

namespace {

// The gain every bin has at 0 dB: the +6 dB of the gain law, halved by the one-sided design.
const double kFlatGain = std::pow(10.0, 6.0 / 20) / 2;

struct Filter {
  Filter(uint16_t channels, int32_t rate, int32_t maxLen, int32_t workSize = 65536) {
    const TWaveFormatEx format = PcmFormat(16, channels, rate);
    f = InitFFTFilter(&format, maxLen, workSize);
  }
  ~Filter() { DoneFFTFilter(f); }
  PFFTFilter f;
};

std::vector<int16_t> Noise(size_t n, int amplitude, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> v(-amplitude, amplitude);
  std::vector<int16_t> out(n);
  for (auto& s : out) s = static_cast<int16_t>(v(rng));
  return out;
}

// Runs Samples through the filter in calls of ChunkFrames frames and returns the output.
std::vector<int16_t> FilterInCalls(PFFTFilter f, TMMChannel channel, const std::vector<int16_t>& samples, size_t chunkFrames) {
  std::vector<int16_t> out = samples;
  const size_t chunk = chunkFrames * f->Channels;
  for (size_t at = 0; at < out.size(); at += chunk) {
    const size_t count = std::min(chunk, out.size() - at);
    DoFFTFilter(f, channel, out.data() + at, static_cast<int32_t>(count * 2));
  }
  return out;
}

// Largest deviation of Out from In scaled by the flat gain (truncated) and delayed by
// DelayFrames, with silence before it.
int WorstFlatDeviation(const std::vector<int16_t>& in, const std::vector<int16_t>& out, int channels, int delayFrames) {
  int worst = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const long src = static_cast<long>(i) - delayFrames * channels;
    const int want = src < 0 ? 0 : static_cast<int>(std::trunc(in[src] * kFlatGain));
    worst = std::max(worst, std::abs(out[i] - want));
  }
  return worst;
}

}  // namespace

TEST(FFTFilter, FlatResponsePassesTheInputScaledAndDelayedByAQuarterBlock) {
  for (int32_t n : {8, 128, 1024}) {
    for (uint16_t channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "N=" << n << " channels=" << channels);
      Filter filter(channels, 22050, n);
      ASSERT_NE(filter.f, nullptr);
      const std::vector<int16_t> in = Noise(channels * 8192, 30000, n + channels);
      // Whole blocks per call: the only delay is the kernel's N/4 frames.
      const std::vector<int16_t> out = FilterInCalls(filter.f, chBoth, in, 1024);
      EXPECT_LE(WorstFlatDeviation(in, out, channels, n / 4), 1);
    }
  }
}

// A flat response takes a short cut past the transforms. Against a twin whose response is
// off flat by a hair (so it takes the transforms), the output must agree to the rounding,
// also across blocks where the response turns flat or stops being flat.
TEST(FFTFilter, FlatShortCutMatchesTheTransformsAcrossResponseChanges) {
  Filter shortCut(2, 44100, 128), transforms(2, 44100, 128);
  const auto makeFlat = [&](bool Flat) {
    SetFFTFilterBand(shortCut.f, 0, 22050, 0);
    SetFFTFilterBand(transforms.f, 0, 22050, 0);
    SetFFTFilterBand(transforms.f, 5000, 5100, 0.0001f);
    if (Flat) return;
    for (PFFTFilter f : {shortCut.f, transforms.f}) SetFFTFilterBand(f, 500, 3000, 9);
  };
  const std::vector<int16_t> in = Noise(2 * 128 * 40, 30000, 11);
  std::vector<int16_t> a = in, b = in;
  int worst = 0;
  for (int part = 0; part < 5; ++part) {
    makeFlat(part % 2 == 0);
    // Eight blocks per part; the change lands while the previous block's tail is pending.
    const size_t at = part * 2 * 128 * 8, count = 2 * 128 * 8;
    DoFFTFilter(shortCut.f, chBoth, a.data() + at, static_cast<int32_t>(count * 2));
    DoFFTFilter(transforms.f, chBoth, b.data() + at, static_cast<int32_t>(count * 2));
    for (size_t i = at; i < at + count; ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  }
  EXPECT_LE(worst, 2);
  EXPECT_GT(WorstFlatDeviation(in, a, 2, 32), 100);  // the boosted parts really were filtered
}

TEST(FFTFilter, BlockLengthIsCappedAndRoundedDown) {
  Filter capped(1, 22050, 5000);
  EXPECT_EQ(capped.f->FFTLen, 1024);
  Filter rounded(1, 22050, 200);
  EXPECT_EQ(rounded.f->FFTLen, 128);
  EXPECT_EQ(rounded.f->Order, 7);
}

// The one delay after which Out is In through the flat filter, or -1 when none explains it
// (a gap or a repeat somewhere).
int ConsistentDelay(const std::vector<int16_t>& in, const std::vector<int16_t>& out, int channels, int maxDelay) {
  for (int d = 0; d <= maxDelay; ++d)
    if (WorstFlatDeviation(in, out, channels, d) <= 1) return d;
  return -1;
}

TEST(FFTFilter, CallsOfAnySizeGiveTheInputDelayedByAQuarterBlock) {
  // Calls of 100, 64, 1 and 129 frames against blocks of 128, the last call shorter: the
  // output is never held back, so the kernel's N/4 frames are the whole delay.
  for (size_t chunk : {100, 64, 1, 129, 256}) {
    SCOPED_TRACE(chunk);
    Filter filter(2, 22050, 128);
    const std::vector<int16_t> in = Noise(2 * 3001, 20000, 9);
    EXPECT_EQ(ConsistentDelay(in, FilterInCalls(filter.f, chBoth, in, chunk), 2, 200), 32);
  }
}

// The player's buffers, then a last one shorter than a block: its samples come out delayed
// like all the others, to the last one, never replaced by silence.
TEST(FFTFilter, ALastBufferShorterThanABlockComesOutDelayedNeverAsSilence) {
  for (int32_t rate : {44100, 22050}) {
    for (bool bands : {false, true}) {
      for (size_t last : {1, 77, 127}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << (bands ? "bands set" : "flat") << ", last " << last);
        Filter filter(2, rate, 128), reference(2, rate, 128);
        for (PFFTFilter f : {filter.f, reference.f}) {
          if (!bands) continue;
          SetFFTFilterBand(f, 100, 2000, 9);
          SetFFTFilterBand(f, 6000, 11025, -12);
        }
        const std::vector<int16_t> in = Noise(2 * (1024 * 5 + last), 20000, static_cast<unsigned>(rate + last));
        const std::vector<int16_t> out = FilterInCalls(filter.f, chBoth, in, 1024);
        // The reference is fed whole blocks only: the input, then silence to the block's end.
        std::vector<int16_t> padded = in;
        padded.resize(in.size() + 2 * 128, 0);
        padded.resize(padded.size() / 256 * 256);
        const std::vector<int16_t> expected = FilterInCalls(reference.f, chBoth, padded, 128);
        int worst = 0;
        for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - expected[i]));
        EXPECT_LE(worst, 1);
        if (!bands) {
          EXPECT_LE(WorstFlatDeviation(in, out, 2, 32), 1);
        }
      }
    }
  }
}

TEST(FFTFilter, BuffersLargerThanTheQueuesStayContinuous) {
  // A 4096-byte work size gives 8 KiB queues; each call hands over 40000 bytes.
  Filter filter(2, 44100, 128, 4096);
  const std::vector<int16_t> in = Noise(2 * 30000, 20000, 4);
  const int delay = ConsistentDelay(in, FilterInCalls(filter.f, chBoth, in, 10000), 2, 200);
  EXPECT_GE(delay, 32);
}

TEST(FFTFilter, RightChannelOnlyLeavesLeftSamplesAsTheyCame) {
  Filter both(2, 22050, 128), right(2, 22050, 128);
  for (PFFTFilter f : {both.f, right.f}) SetFFTFilterBand(f, 0, 11025, -12);
  const std::vector<int16_t> in = Noise(2 * 4096, 20000, 2);
  const std::vector<int16_t> outBoth = FilterInCalls(both.f, chBoth, in, 1024);
  const std::vector<int16_t> outRight = FilterInCalls(right.f, chRight, in, 1024);
  for (size_t i = 0; i < in.size(); i += 2) {
    ASSERT_EQ(outRight[i], in[i]) << "left sample " << i / 2;
    ASSERT_EQ(outRight[i + 1], outBoth[i + 1]) << "right sample " << i / 2;
  }
  EXPECT_NE(outBoth[1001], in[1001]);  // the right channel really was filtered
}

TEST(FFTFilter, BandEdgesMapToBinsAndTheLastAppliedBandTakesASharedBin) {
  // The player's bands at 22050 Hz and N = 128 (bins of 172.27 Hz).
  const float edges[7][2] = {{0, 64}, {64, 260}, {260, 1000}, {1000, 2000}, {2000, 4000}, {4000, 8300}, {8300, 16500}};
  const int bins[7][2] = {{0, 0}, {0, 1}, {1, 5}, {5, 11}, {11, 23}, {23, 48}, {48, 64}};
  auto gainOf = [](int band) { return static_cast<float>(std::pow(10.0, (band + 1 + 6) / 20.0)); };
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "applied low to high" : "applied high to low");
    Filter filter(2, 22050, 128);
    for (int i = 0; i < 7; ++i) {
      const int band = forward ? i : 6 - i;
      SetFFTFilterBand(filter.f, edges[band][0], edges[band][1], static_cast<float>(band + 1));
    }
    for (int bin = 0; bin <= 64; ++bin) {
      int owner = -1;
      for (int i = 0; i < 7; ++i) {
        const int band = forward ? i : 6 - i;
        if (bins[band][0] <= bin && bin <= bins[band][1]) owner = band;  // the last one wins
      }
      EXPECT_NEAR(filter.f->Response[bin], gainOf(owner), 1e-5) << "bin " << bin;
    }
  }
}

TEST(FFTFilter, DegenerateAndOutOfRangeBands) {
  Filter filter(1, 22050, 128);
  const float flat = filter.f->Response[10];
  // f1 = f2 covers f1 ... f1 + 1 Hz: here one bin.
  SetFFTFilterBand(filter.f, 1000, 1000, 12);
  // Above Nyquist: pulled down to the top of the range.
  SetFFTFilterBand(filter.f, 20000, 30000, -12);
  // Reversed edges are swapped; a negative edge starts at bin 0.
  SetFFTFilterBand(filter.f, 300, -500, 3);
  for (int bin = 0; bin <= 64; ++bin) {
    double want = flat;
    if (bin == 5) want = std::pow(10.0, 18 / 20.0);
    if (bin >= 63) want = std::pow(10.0, -6 / 20.0);
    if (bin <= 1) want = std::pow(10.0, 9 / 20.0);
    EXPECT_NEAR(filter.f->Response[bin], want, 1e-5) << bin;
  }
}

TEST(FFTFilter, ResetClearsQueuesAndHistory) {
  Filter filter(1, 22050, 128);
  std::vector<int16_t> data = Noise(1000, 20000, 1);
  DoFFTFilter(filter.f, chBoth, data.data(), 1000 * 2);
  ResetFFTFilter(filter.f);
  EXPECT_EQ(filter.f->InFill, 0);
  EXPECT_EQ(filter.f->OutFill, 0);
  const std::vector<int16_t> in = Noise(1024, 20000, 2);
  EXPECT_LE(WorstFlatDeviation(in, FilterInCalls(filter.f, chBoth, in, 1024), 1, 32), 1);
}

TEST(FFTFilter, RefusesWhatItCannotFilter) {
  const TWaveFormatEx eightBit = PcmFormat(8, 1, 22050);
  EXPECT_EQ(InitFFTFilter(&eightBit, 128, 65536), nullptr);
  EXPECT_EQ(InitFFTFilter(nullptr, 128, 65536), nullptr);
  EXPECT_FALSE(DoFFTFilter(nullptr, chBoth, nullptr, 100));
}
