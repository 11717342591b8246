/*
 * Tests the spectrum analyser without a widget: frames of PCM, magnitudes or FFT pairs are fed in
 * by hand, and the per-bin magnitudes, the column-to-bin mapping and the run list DrawArray are
 * read back. The Analyzer helper sets up a 128 x 69 area at 16-bit mono 8000 Hz with a chosen FFT
 * length, and each Feed is exactly one frame. That lets the smoothing and decay tests count frames
 * directly. BinSine supplies blocks with a tone at a given bin for each channel.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SpectrumSignals.h"
#include "display/SpectrumAnalyzer.h"
#include "engine/Errors.h"

namespace {

// Heights in DrawArray are pixels, so a full-height value equals kH.
constexpr int kW = 128;
constexpr int kH = 69;

// A 16-bit mono analyser of the player's drawing-area size with a hand-driven tick.
struct Analyzer {
  // With the default N of 128 there are 64 bins, each 8000 / 128 = 62.5 Hz wide.
  explicit Analyzer(int N = 128) : a(nullptr, false) {
    a.SetArea(kW, kH);
    a.SetBitLength(b16Bit);
    a.SetSampleRate(8000);
    a.SetFFTLength(N);
  }
  // The block must hold a full frame, N samples for each channel, since only its pointer is
  // passed.
  void Feed(const std::vector<int16_t>& block) { a.RefreshPCMData(block.data()); }
  // DrawArray ends at the first run whose Left is negative, so the scan stops there. Silence gives
  // 0.
  int MaxValue() const {
    int best = 0;
    for (const TDrawVal& run : a.DrawArray()) {
      if (run.Left < 0) break;
      best = std::max(best, run.Value);
    }
    return best;
  }
  // A run's bin is ColumnBins at its left column. Returns -1 when no run starts on that bin.
  int ValueAtBin(int bin) const {
    for (const TDrawVal& run : a.DrawArray()) {
      if (run.Left < 0) break;
      if (a.ColumnBins()[run.Left] == bin) return run.Value;
    }
    return -1;
  }
  TSpectrumAnalyzer a;
};

}  // namespace

TEST(SpectrumAnalysis, SilenceGivesNoHeightsAndNoPeak) {
  Analyzer s;
  s.Feed(std::vector<int16_t>(128, 0));
  EXPECT_EQ(s.MaxValue(), 0);
  const TPeak peak = s.a.GetPeak();
  EXPECT_FLOAT_EQ(peak.dB, -100.0f);
  EXPECT_FLOAT_EQ(peak.Freq, 0.0f);
  EXPECT_FLOAT_EQ(peak.Amp, 0.0f);
}

// The Hamming window's mean is 0.54, so a full-scale sine centred on bin 8 reads 0.54 * 69, about
// 37 px, and 20 log10 0.54, about -5.35 dB. Freq is reported at the bin's middle: 8.5 * 62.5 =
// 531.25 Hz.
TEST(SpectrumAnalysis, FullScaleSineAtBinCentreReadsTheWindowMean) {
  Analyzer s;  // fwHamming, linear axis, sgNone, VerticalScale 100
  s.Feed(BinSine(128, 1, {8}, 32767));
  EXPECT_NEAR(s.MaxValue(), 0.54 * kH, 1.0);
  const TPeak peak = s.a.GetPeak();
  EXPECT_EQ(peak.Bin, 8);
  EXPECT_NEAR(peak.dB, 20 * std::log10(0.54), 0.1);
  EXPECT_FLOAT_EQ(peak.Freq, (8 + 0.5f) * 8000 / 128);
}

TEST(SpectrumAnalysis, LogAxisPlacesTheSineSixtyDecibelsAboveTheFloor) {
  // 0.54 of full scale is -5.35 dB: (60 - 5.35) / 60 of the height, with or without smoothing.
  for (TMMDecayMode mode : {dmNone, dmStepUp}) {
    Analyzer s;
    s.a.SetLogAmp(true);
    s.a.SetDecayMode(mode);
    s.Feed(BinSine(128, 1, {8}, 32767));
    // (60 - 5.35) / 60 * 69 is about 62.9 px.
    EXPECT_NEAR(s.MaxValue(), (60 + 20 * std::log10(0.54)) / 60 * kH, 1.0) << "decay mode " << mode;
  }
}

// SetDecay(6) gives a factor of 0.865964. After one loud frame, each silent frame multiplies bin 8
// by that factor. The ASSERT makes sure the starting magnitude is large enough for the ratios to
// mean something.
TEST(SpectrumAnalysis, StepUpFallsByTheFactorPerFrame) {
  Analyzer s;
  s.a.SetDecayMode(dmStepUp);
  s.a.SetDecay(6);
  EXPECT_NEAR(s.a.DecayFactor(), 0.865964, 1e-6);
  s.Feed(BinSine(128, 1, {8}, 32767));
  double previous = s.a.Magnitudes()[8];
  ASSERT_GT(previous, 1000);
  for (int frame = 0; frame < 5; ++frame) {
    s.Feed(std::vector<int16_t>(128, 0));
    const double now = s.a.Magnitudes()[8];
    EXPECT_NEAR(now / previous, 0.866, 0.001);
    previous = now;
  }
}

// Decay 3 means an average over 4 frames. The expectation is the integer mean of the last four
// plain magnitudes, or fewer in the first three frames, so the smoothed value must truncate the
// same way. The silent frame checks that zeros are averaged in.
TEST(SpectrumAnalysis, UniformAveragesTheLastFourFrames) {
  Analyzer plain, smooth;
  smooth.a.SetDecayMode(dmUniform);
  smooth.a.SetDecay(3);
  ASSERT_EQ(smooth.a.AverageLength(), 4);
  std::vector<int> history;
  for (double amplitude : {30000.0, 5000.0, 20000.0, 0.0, 12000.0, 8000.0}) {
    const auto block = BinSine(128, 1, {8}, amplitude);
    plain.Feed(block);
    smooth.Feed(block);
    history.push_back(plain.a.Magnitudes()[8]);
    const size_t count = std::min<size_t>(history.size(), 4);
    int sum = 0;
    for (size_t i = history.size() - count; i < history.size(); ++i) sum += history[i];
    EXPECT_EQ(smooth.a.Magnitudes()[8], sum / static_cast<int>(count)) << "after frame " << history.size();
  }
}

// At 44100 Hz and zoom 2, the 128 columns show 32 of the 64 bins, 4 columns each. Only a run's
// first column carries its bin and the other three hold -1. Entry 32 is the end marker.
TEST(SpectrumAnalysis, ColumnsSharingABinFormOneRun) {
  Analyzer s;
  s.a.SetSampleRate(44100);
  s.a.SetFrequencyScale(2);
  const TDrawArray& runs = s.a.DrawArray();
  for (int bin = 0; bin < 32; ++bin) {
    EXPECT_EQ(runs[bin].Left, 4 * bin);
    EXPECT_EQ(runs[bin].Right, 4 * bin + 4);
    EXPECT_EQ(s.a.ColumnBins()[4 * bin], bin);
    for (int c = 1; c < 4; ++c) EXPECT_EQ(s.a.ColumnBins()[4 * bin + c], -1);
  }
  EXPECT_EQ(runs[32].Left, -1);
}

// Column 12 starts at bin 12 * 8 = 96 and ends beyond 101, so its value must be the strongest bin
// in that span and not just bin 96.
TEST(SpectrumAnalysis, NarrowColumnsTakeTheStrongestOfTheirBins) {
  // 1024 bins on 128 columns: each column spans 8 bins, and a sine between two column
  // starts must still show.
  Analyzer s(2048);
  s.a.SetSampleRate(44100);
  s.Feed(BinSine(2048, 1, {101}, 20000));
  const int column = 101 / 8;
  EXPECT_EQ(s.a.ColumnBins()[column], 96);
  EXPECT_GT(s.a.ColumnEnds()[column], 101);
  EXPECT_GT(s.a.DrawArray()[column].Value, 10);
}

// FFT lengths become powers of two within 8 ... 4096: 5000 -> 4096, 100 -> 64, 255 -> 128, 3 -> 8.
// Zoom 0 -> 1, 3 -> 2, 20 -> 16. Decays 1 and 40 take the values of the ends of the range. The
// sample rate is capped at 100000.
TEST(SpectrumAnalysis, LengthsAndFactorsAreLimited) {
  TSpectrumAnalyzer a(nullptr, false);
  const struct { int set, fft; } lengths[] = {{5000, 4096}, {100, 64}, {3, 8}, {4096, 4096}, {255, 128}};
  for (const auto& c : lengths) {
    a.SetFFTLength(c.set);
    EXPECT_EQ(a.FFTLength(), c.fft) << c.set;
  }
  const struct { int set, scale; } zooms[] = {{0, 1}, {3, 2}, {20, 16}};
  for (const auto& c : zooms) {
    a.SetFrequencyScale(c.set);
    EXPECT_EQ(a.FrequencyScale(), c.scale) << c.set;
  }
  const struct { int decay; double factor; int length; } decays[] = {
      {2, 0.1, 2}, {3, 0.316228, 4}, {6, 0.865964, 10}, {16, 0.999859, 30}, {1, 0.01, 1}, {40, 0.999859, 30}};
  for (const auto& c : decays) {
    a.SetDecay(c.decay);
    EXPECT_NEAR(a.DecayFactor(), c.factor, 2e-6) << c.decay;
    EXPECT_EQ(a.AverageLength(), c.length) << c.decay;
  }
  a.SetNumPeaks(3);
  a.SetNumPeaks(6);  // outside 0 ... 5: ignored
  a.SetPeakDelay(-1);
  EXPECT_EQ(a.NumPeaks(), 3);
  EXPECT_EQ(a.PeakDelay(), 20);
  a.SetSampleRate(200000);
  EXPECT_EQ(a.SampleRate(), 100000);
}

// The same analyser is fed the same block for each setting. The channel setting alone decides
// whether each side's tone rises above 5 px.
TEST(SpectrumAnalysis, StereoChannelSelection) {
  Analyzer s;
  s.a.SetMode(mStereo);
  const auto block = BinSine(128, 2, {4, 12}, 16000);  // left at bin 4, right at bin 12
  const struct { TMMChannel channel; bool left, right; } cases[] = {
      {chLeft, true, false}, {chRight, false, true}, {chBoth, true, true}};
  for (const auto& c : cases) {
    s.a.SetChannel(c.channel);
    s.Feed(block);
    EXPECT_EQ(s.ValueAtBin(4) > 5, c.left) << "channel " << c.channel;
    EXPECT_EQ(s.ValueAtBin(12) > 5, c.right) << "channel " << c.channel;
  }
}

// 8-bit samples are unsigned around 128, so each 16-bit sample becomes 128 + s / 256, a range of
// 28 ... 228. The 8-bit heights must match the 16-bit ones within 1 px.
TEST(SpectrumAnalysis, EightBitBlocksLandInTheSixteenBitRange) {
  Analyzer wide, narrow;
  narrow.a.SetBitLength(b8Bit);
  const auto block = BinSine(128, 1, {8}, 100 * 256);
  std::vector<uint8_t> bytes(128);
  for (int i = 0; i < 128; ++i) bytes[i] = static_cast<uint8_t>(128 + block[i] / 256);
  wide.Feed(block);
  narrow.a.RefreshPCMData(bytes.data());
  EXPECT_NEAR(narrow.MaxValue(), wide.MaxValue(), 1);
}

TEST(SpectrumAnalysis, TiltIsZeroDecibelsAtTheReferenceFrequency) {
  // 8000 Hz with N = 128: bin 16 is 1000 Hz (= RefFreq), bin 32 one octave up. Differencing
  // is a sine law, so the 6 dB tilt reads sinc(pi f / SR) of the ideal slope.
  const auto sinc = [](double x) { return std::sin(x) / x; };
  Analyzer flat, tilted, half;
  for (Analyzer* s : {&flat, &tilted, &half}) s->a.SetVerticalScale(20);
  tilted.a.SetGain(sg6db);
  for (int bin : {16, 32}) {
    const auto block = BinSine(128, 1, {bin}, 8000);
    flat.Feed(block);
    tilted.Feed(block);
    const double octaves = std::log2(bin / 16.0);
    // At bin 16 the expectation is 1 * sinc(pi / 8), about 0.975 of flat. At bin 32 it is 2 *
    // sinc(pi / 4), about 1.80 of flat.
    const double expected = flat.MaxValue() * std::pow(2.0, octaves) * sinc(M_PI * bin / 128.0);
    EXPECT_NEAR(tilted.MaxValue(), expected, 2.5) << "bin " << bin;
  }
  // 3 dB per octave: 0 dB at (bin + 1) * SR / N = RefFreq, that is bin 15.
  half.a.SetGain(sg3db);
  half.Feed(BinSine(128, 1, {15}, 8000));
  flat.Feed(BinSine(128, 1, {15}, 8000));
  EXPECT_NEAR(half.MaxValue(), flat.MaxValue(), 1);
}

// The two samples at 32767 give one PCM overflow each, and the level-1000 samples give none.
TEST(SpectrumAnalysis, OverflowsAreReported) {
  Analyzer s;
  int pcm = 0, gain = 0;
  s.a.OnPcmOverflow = [&](TComponent*) { ++pcm; };
  s.a.OnGainOverflow = [&](TComponent*) { ++gain; };
  std::vector<int16_t> block(128, 1000);
  block[5] = 32767;
  block[9] = 32767;
  s.Feed(block);
  EXPECT_EQ(pcm, 2);
  EXPECT_EQ(gain, 0);
  // Vertical scale 10 lets a 20000 sine go past the top. That fires the gain overflow, and the
  // value is left above kH rather than clipped.
  s.a.SetVerticalScale(10);
  s.Feed(BinSine(128, 1, {8}, 20000));
  EXPECT_GT(gain, 0);
  EXPECT_GT(s.MaxValue(), kH);
}

// Points outside the area, such as column kW or row -1, read 0.
TEST(SpectrumAnalysis, PointQueriesFollowTheAxes) {
  Analyzer s;  // linear axes, zoom 1: 0 ... SR/2 across, 0 ... 100 % up
  EXPECT_FLOAT_EQ(s.a.GetFrequency(0, 10), 0.0f);
  EXPECT_FLOAT_EQ(s.a.GetFrequency(kW - 1, 10), 4000.0f);
  EXPECT_FLOAT_EQ(s.a.GetAmplitude(3, 0), 1.0f);
  EXPECT_FLOAT_EQ(s.a.GetAmplitude(3, kH - 1), 0.0f);
  EXPECT_FLOAT_EQ(s.a.GetFrequency(kW, 10), 0.0f);
  EXPECT_FLOAT_EQ(s.a.GetAmplitude(3, -1), 0.0f);
  s.a.SetLogAmp(true);
  // On the log axis the bottom row is the -60 dB floor.
  EXPECT_FLOAT_EQ(s.a.GetAmplitude(3, kH - 1), -60.0f);
}

TEST(SpectrumAnalysis, PcmFormatSetsTheBlockLayout) {
  TSpectrumAnalyzer a(nullptr, false);
  // The fields are format tag 1, 2 channels, 44100 Hz, 176400 bytes/s, block align 4 and 16 bits.
  // One spectrum takes 128 frames of 4 bytes.
  a.SetPCMWaveFormat(TPCMWaveFormat{1, 2, 44100, 176400, 4, 16});
  EXPECT_EQ(a.SampleRate(), 44100);
  EXPECT_EQ(a.BitLength(), b16Bit);
  EXPECT_EQ(a.Mode(), mStereo);
  EXPECT_EQ(a.BytesPerSpectrum(), 4 * 128);
  const TPCMWaveFormat back = a.GetPCMWaveFormat();
  EXPECT_EQ(back.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(back.nBlockAlign, 4);
  // A 12-bit width throws EMMSpectrumError, and the earlier 16-bit setting is kept.
  try {
    a.SetPCMWaveFormat(TPCMWaveFormat{1, 2, 44100, 176400, 4, 12});
    FAIL() << "a 12-bit format was accepted";
  } catch (const EMMSpectrumError& e) {
    EXPECT_STREQ(e.what(), "Invalid WaveFormat");
  }
  EXPECT_EQ(a.BitLength(), b16Bit);
}

// ResetData clears the magnitudes and fires OnNeedData once. While disabled, fed frames change
// nothing.
TEST(SpectrumAnalysis, ResetClearsDataAndAsksForMore) {
  Analyzer s;
  int asked = 0;
  s.a.OnNeedData = [&](TComponent*) { ++asked; };
  s.Feed(BinSine(128, 1, {8}, 20000));
  s.a.ResetData();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(s.a.Magnitudes()[8], 0);
  s.a.SetEnabled(false);
  s.Feed(BinSine(128, 1, {8}, 20000));  // ignored while disabled
  EXPECT_EQ(s.a.Magnitudes()[8], 0);
}

// The axis runs from 62.5 Hz to 62.5 * 64 = 4000 Hz. Bins must rise strictly from run to run and
// end at 61, and the lowest bin spreads over more than 10 columns.
TEST(SpectrumAnalysis, LogFrequencyAxisSpreadsTheLowBins) {
  Analyzer s;  // 8000 Hz, N = 128: the axis runs from SR / N = 62.5 Hz over six octaves
  s.a.SetLogFreq(true);
  EXPECT_FLOAT_EQ(s.a.GetFrequency(0, 0), 62.5f);
  EXPECT_NEAR(s.a.GetFrequency(kW - 1, 0), 4000.0f, 0.01f);
  int previous = -1, runs = 0, firstRunWidth = 0;
  for (const TDrawVal& run : s.a.DrawArray()) {
    if (run.Left < 0) break;
    const int bin = s.a.ColumnBins()[run.Left];
    EXPECT_GT(bin, previous);
    previous = bin;
    if (runs++ == 0) firstRunWidth = run.Right - run.Left;
  }
  EXPECT_EQ(s.a.ColumnBins()[0], 0);
  EXPECT_EQ(previous, 61);
  EXPECT_GT(firstRunWidth, 10);  // the lowest octave takes a sixth of the width
}

// The handler fills a bin and an end for every column. Neighbouring columns with equal bins merge
// into one run: 0 ... 64 on bin 5 and 64 ... 128 on bin 20, with the end marker at entry 2.
TEST(SpectrumAnalysis, CustomColumnMapping) {
  Analyzer s;
  s.a.OnGetXScale = [](TComponent*, int32_t* bins, int32_t* ends) {
    for (int c = 0; c < kW; ++c) {
      bins[c] = c < 64 ? 5 : 20;
      ends[c] = 0;
    }
  };
  s.a.SetFrequencyScale(2);  // rebuilds the mapping through the handler
  const TDrawArray& runs = s.a.DrawArray();
  EXPECT_EQ(runs[0].Left, 0);
  EXPECT_EQ(runs[0].Right, 64);
  EXPECT_EQ(runs[1].Left, 64);
  EXPECT_EQ(runs[1].Right, kW);
  EXPECT_EQ(runs[2].Left, -1);
}

// RefreshMagnitudeData takes 64 magnitudes directly: full scale gives kH and a quarter gives 69 /
// 4 = 17 px. RefreshFFTData takes a re/im pair per bin. A 3-4-5 pair gives |X| = 32768 at bin 20,
// and bin 8 falls to 0, so the new frame replaces the old one.
TEST(SpectrumAnalysis, GivenMagnitudesAndFFTData) {
  Analyzer s;
  // 16 * 32768 is a full-scale magnitude: full height on the linear axis at VerticalScale 100.
  std::vector<int32_t> magnitudes(64, 0);
  magnitudes[8] = 16 * 32768;
  magnitudes[20] = 16 * 32768 / 4;
  s.a.RefreshMagnitudeData(magnitudes.data());
  EXPECT_EQ(s.ValueAtBin(8), kH);
  EXPECT_EQ(s.ValueAtBin(20), kH / 4);
  std::vector<int16_t> fft(128, 0);
  fft[2 * 20] = 3 * 32768 / 5;  // re
  fft[2 * 20 + 1] = 4 * 32768 / 5;  // im: |X| = full scale
  s.a.RefreshFFTData(fft.data());
  EXPECT_NEAR(s.ValueAtBin(20), kH, 1);
  EXPECT_EQ(s.ValueAtBin(8), 0);
}

TEST(SpectrumAnalysis, ExponentialSmoothingApproachesTheInput) {
  Analyzer plain, smooth;
  smooth.a.SetDecayMode(dmExponential);
  smooth.a.SetDecay(2);  // factor 0.1: each frame keeps a tenth of the state
  const auto block = BinSine(128, 1, {8}, 20000);
  plain.Feed(block);
  const double m = plain.a.Magnitudes()[8];
  double state = 0;
  for (int frame = 0; frame < 3; ++frame) {
    smooth.Feed(block);
    // The state goes 0.9 m, 0.99 m, 0.999 m over the three frames.
    state = state * 0.1 + 0.9 * m;
    EXPECT_NEAR(smooth.a.Magnitudes()[8], std::floor(state), 1.0) << "frame " << frame;
  }
}
