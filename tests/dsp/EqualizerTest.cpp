#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

#include "ChainHelpers.h"
#include "dsp/Equalizer.h"
#include "dsp/SpectrumTarget.h"
#include "engine/DSPThread.h"
#include "engine/Errors.h"
#include "platform/msgloop/MessageQueue.h"

namespace {

constexpr int kRate = 22050;
constexpr int kN = 128;
constexpr int kBufferFrames = 1024;  // the player's 4096-byte stereo buffers

// The player's seven bands and the bins they cover at 22050 Hz with N = 128.
const float kBands[7][2] = {{0, 64}, {64, 260}, {260, 1000}, {1000, 2000}, {2000, 4000}, {4000, 8300}, {8300, 16500}};
const int kBins[7][2] = {{0, 0}, {0, 1}, {1, 5}, {5, 11}, {11, 23}, {23, 48}, {48, 64}};

// The player's equalizer, open on 16-bit stereo at 22050 Hz.
struct PlayerEqualizer {
  explicit PlayerEqualizer(int32_t fftLength = kN) {
    eq.SetFFTLen(fftLength);
    eq.SetWindow(fwGaussian);
    for (const auto& band : kBands) eq.Filters().Add(band[0], band[1], 0);
    format = PcmFormat(16, 2, kRate);
    eq.SetPWaveFormat(&format);
    eq.Opened();
    eq.Started();
  }
  std::vector<int16_t> Push(const std::vector<int16_t>& samples) {
    std::vector<int16_t> out;
    for (size_t at = 0; at < samples.size(); at += 2 * kBufferFrames) {
      const std::vector<int16_t> piece(samples.begin() + at,
                                       samples.begin() + std::min(samples.size(), at + 2 * kBufferFrames));
      TestBuffer buffer(piece);
      eq.BufferReady(buffer.Header());
      const std::vector<int16_t> done = buffer.As<int16_t>();
      out.insert(out.end(), done.begin(), done.end());
    }
    return out;
  }
  TWaveFormatEx format{};
  TMMEqualizer eq;
};

std::vector<int16_t> StereoSine(double frequency, double amplitude, int frames) {
  std::vector<int16_t> out(2 * frames);
  for (int i = 0; i < frames; ++i)
    out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / kRate)));
  return out;
}

// Amplitude of the component at Frequency in one channel, by a least-squares fit of a cosine
// and a sine over the frames from First on.
double Amplitude(const std::vector<int16_t>& samples, int channel, double frequency, int first) {
  double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
  for (size_t i = first; i < samples.size() / 2; ++i) {
    const double w = 2 * M_PI * frequency * i / kRate;
    const double c = std::cos(w), s = std::sin(w), y = samples[2 * i + channel];
    cc += c * c; ss += s * s; cs += c * s; yc += y * c; ys += y * s;
  }
  const double det = cc * ss - cs * cs;
  const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
  return std::hypot(a, b);
}

// The gain the design gives at Frequency for per-band gains in dB, computed on its own from
// the construction: bins start flat, then take the gains of the bands in the order applied
// (so a shared bin goes to the later one), +6 dB; the end bins
// are halved, the zero-phase sum is centred on N/4, windowed by the Gaussian over N/2 samples,
// and the N/2 + 1 taps scaled by 1/N.
double DesignGainDb(const double (&gains)[7], double frequency, const std::vector<int>& order = {0, 1, 2, 3, 4, 5, 6}) {
  const int M = kN / 2;
  std::vector<double> A(M + 1, std::pow(10.0, 6 / 20.0));
  for (int band : order)
    for (int k = kBins[band][0]; k <= kBins[band][1]; ++k) A[k] = std::pow(10.0, (gains[band] + 6) / 20);
  A[0] /= 2;
  A[M] /= 2;
  std::complex<double> H = 0;
  for (int j = 0; j <= M; ++j) {
    double h = 0;
    for (int k = 0; k <= M; ++k) h += A[k] * std::cos(2 * M_PI * k * (j - kN / 4.0) / kN);
    const double window = std::exp(-5.0 * (2.0 * j - M) * (2.0 * j - M) / (M * M));
    H += h * window / kN * std::polar(1.0, -2 * M_PI * frequency * j / kRate);
  }
  return 20 * std::log10(std::abs(H));
}

double MeasuredGainDb(PlayerEqualizer& player, double frequency) {
  const double amplitude = 4000;
  const std::vector<int16_t> out = player.Push(StereoSine(frequency, amplitude, 16 * kBufferFrames));
  return 20 * std::log10(Amplitude(out, 0, frequency, 2 * kBufferFrames) / amplitude);
}

}  // namespace

TEST(Equalizer, MeasuredResponseFollowsTheDesign) {
  struct Case {
    int band;         // the band set to +12 dB
    double frequency;
    double nominalDb;  // what the design gives there, roughly
  };
  const Case cases[] = {
      {5, 6000, 12.0},   // a wide band reaches its full gain
      {3, 1500, 10.6},   // 65 taps cannot give a narrow low band its full gain
      {5, 500, 0.0},     // far from the boosted band
      {3, 8000, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "band " << c.band << " at " << c.frequency << " Hz");
    PlayerEqualizer player;
    player.eq.Filters()[c.band]->SetValue(2, 12);
    // As at start-up: all bands applied in list order.
    player.eq.Update();
    double gains[7] = {0, 0, 0, 0, 0, 0, 0};
    gains[c.band] = 12;
    const double design = DesignGainDb(gains, c.frequency);
    const double measured = MeasuredGainDb(player, c.frequency);
    std::printf("+12 dB on %g-%g Hz, at %g Hz: design %.3f dB, measured %.3f dB\n", kBands[c.band][0],
                kBands[c.band][1], c.frequency, design, measured);
    EXPECT_NEAR(measured, design, 0.02);
    EXPECT_NEAR(design, c.nominalDb, c.nominalDb == 0 ? 0.1 : 0.2);
  }
}

TEST(Equalizer, AMovedSliderTakesTheSharedEdgeBin) {
  // Bin 5 (861 Hz) is shared by 260-1000 Hz and 1000-2000 Hz. Applied in list order, the later
  // band owns it; moving the earlier band's slider afterwards hands it back.
  const double frequency = 5.0 * kRate / kN;
  PlayerEqualizer player;
  player.eq.Filters()[2]->SetValue(2, -12);
  player.eq.Filters()[3]->SetValue(2, 12);
  player.eq.Update();
  const double laterOwns = MeasuredGainDb(player, frequency);
  player.eq.Filters()[2]->SetValue(2, -11);
  const double movedOwns = MeasuredGainDb(player, frequency);

  const double listOrder[7] = {0, 0, -12, 12, 0, 0, 0};
  const double afterMove[7] = {0, 0, -11, 12, 0, 0, 0};
  const double later = DesignGainDb(listOrder, frequency);
  const double moved = DesignGainDb(afterMove, frequency, {0, 1, 2, 3, 4, 5, 6, 2});
  std::printf("bin 5 at %.1f Hz: later band owns it %.3f dB (design %.3f), moved band %.3f dB (design %.3f)\n",
              frequency, laterOwns, later, movedOwns, moved);
  EXPECT_NEAR(laterOwns, later, 0.02);
  EXPECT_NEAR(movedOwns, moved, 0.02);
  // Had bin 5 stayed with the later band, the 1 dB step of the moved band would barely show.
  EXPECT_GT(std::abs(moved - DesignGainDb(afterMove, frequency)), 1.0);
}

TEST(Equalizer, FlatBandsScaleAndDelayByAQuarterBlock) {
  PlayerEqualizer player;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> v(-32768, 32767);
  std::vector<int16_t> in(2 * 4 * kBufferFrames);
  for (auto& s : in) s = static_cast<int16_t>(v(rng));
  const std::vector<int16_t> out = player.Push(in);
  const double gain = std::pow(10.0, 6 / 20.0) / 2;
  for (size_t i = 0; i < out.size(); ++i) {
    const long src = static_cast<long>(i) - 2 * kN / 4;
    const int want = src < 0 ? 0 : static_cast<int>(std::trunc(in[src] * gain));
    ASSERT_LE(std::abs(out[i] - want), 1) << "sample " << i;
  }
}

// A song pulled through the equalizer to its end: after the filter's N/4 frames of delay
// every sample comes out, the last one too, in the last buffer or in one more.
TEST(Equalizer, PulledToTheEndEverySampleComesOutDelayed) {
  // Frames the source holds: whole buffers (no room for the tail in the last) and a short end.
  for (const int frames : {4 * kBufferFrames, 4 * kBufferFrames + 100, 4 * kBufferFrames - kN / 4}) {
    SCOPED_TRACE(frames);
    std::mt19937 rng(frames);
    std::uniform_int_distribution<int> v(-30000, 30000);
    std::vector<int16_t> in(2 * static_cast<size_t>(frames));
    for (auto& s : in) s = static_cast<int16_t>(v(rng));
    PullSource source(in);
    PlayerEqualizer player;
    player.eq.SetInput(&source);
    std::vector<int16_t> out;
    int pulls = 0;
    for (bool more = true; more && pulls < 100; ++pulls) {
      TestBuffer buffer(std::vector<int16_t>(2 * kBufferFrames));
      buffer.Header()->dwBytesRecorded = 0;
      more = false;
      player.eq.BufferLoad(buffer.Header(), more);
      const std::vector<int16_t> got = buffer.As<int16_t>();
      out.insert(out.end(), got.begin(), got.end());
    }
    ASSERT_EQ(out.size(), in.size() + 2 * kN / 4);
    const double gain = std::pow(10.0, 6 / 20.0) / 2;
    for (size_t i = 0; i < out.size(); ++i) {
      const long src = static_cast<long>(i) - 2 * kN / 4;
      const int want = src < 0 ? 0 : static_cast<int>(std::trunc(in[src] * gain));
      ASSERT_LE(std::abs(out[i] - want), 1) << "sample " << i;
    }
    player.eq.SetInput(nullptr);
  }
}

TEST(Equalizer, DisabledPassesUntouchedAndReenablingStartsWithoutHistory) {
  PlayerEqualizer player;
  const std::vector<int16_t> loud = StereoSine(440, 20000, kBufferFrames);
  player.Push(loud);
  player.eq.SetEnabled(false);
  EXPECT_EQ(player.Push(loud), loud);
  player.eq.SetEnabled(true);
  const std::vector<int16_t> out = player.Push(loud);
  // With history the first 32 frames would carry the previous buffer's tail.
  for (int i = 0; i < 2 * kN / 4; ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_NE(out[2 * kN / 4 + 11], 0);
}

TEST(Equalizer, FFTLengthIsLimitedAndTheFilterCapsAt1024) {
  struct Case {
    int32_t set, stored;
  };
  for (const Case& c : {Case{5000, 4096}, Case{3, 8}, Case{100, 64}, Case{1024, 1024}}) {
    TMMEqualizer eq;
    eq.SetFFTLen(c.set);
    EXPECT_EQ(eq.FFTLength(), c.stored) << c.set;
  }
  // 4096 stored, 1024 used: the delay is 256 frames.
  PlayerEqualizer player(5000);
  EXPECT_EQ(player.eq.FFTLength(), 4096);
  const std::vector<int16_t> out = player.Push(StereoSine(300, 10000, 2 * kBufferFrames));
  for (int i = 0; i < 2 * 256; ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_NE(out[2 * 256 + 2 * 40], 0);
}

TEST(Equalizer, PropertyLimitsAndFormats) {
  TMMEqualizer eq;
  EXPECT_EQ(eq.SampleRate(), 4000);
  EXPECT_EQ(eq.Description(), "Untitled");
  eq.SetSampleRate(1000);
  EXPECT_EQ(eq.SampleRate(), 4000);
  eq.SetSampleRate(200000);
  EXPECT_EQ(eq.SampleRate(), 100000);
  TWaveFormatEx format = PcmFormat(16, 2, 44100);
  eq.SetPWaveFormat(&format);
  EXPECT_EQ(eq.SampleRate(), 44100);

  TWaveFormatEx eightBit = PcmFormat(8, 1, 22050);
  try {
    eq.SetPWaveFormat(&eightBit);
    FAIL() << "8-bit data must be refused";
  } catch (const EMMEqualizerError& e) {
    EXPECT_STREQ(e.what(), "Invalid WaveFormat");
  }
  EXPECT_EQ(eq.SampleRate(), 44100);
}

TEST(Equalizer, StoredBandListReadsBackAndRefusesBadStreams) {
  TMMEqualizer eq;
  eq.SetFFTLen(128);
  const std::vector<uint8_t> player = eq.WriteFilters();
  const std::vector<uint8_t> expected = {'E', 'Q', 'U', 0, 1, 8, 0, 0, 0, 'U', 'n', 't', 'i', 't', 'l', 'e',
                                         'd', 128, 0, 0, 0, 0, 0};
  EXPECT_EQ(player, expected);

  eq.SetDescription("Rock");
  eq.SetFFTLen(512);
  eq.Filters().Add(60, 250, -3.5f);
  eq.Filters().Add(4000, 8300, 7)->SetEnabled(false);
  const std::vector<uint8_t> stored = eq.WriteFilters();
  ASSERT_EQ(stored.size(), 4 + 1 + 4 + 4 + 4 + 2 + 2 * (1 + 11 + 13));

  TMMEqualizer copy;
  copy.Filters().Add(1, 2, 3);
  int listChanges = 0;
  copy.OnChange = [&](TComponent*) { ++listChanges; };
  copy.ReadFilters(stored);
  EXPECT_EQ(listChanges, 1) << "one change for the whole read";
  EXPECT_EQ(copy.Description(), "Rock");
  EXPECT_EQ(copy.FFTLength(), 512);
  ASSERT_EQ(copy.Filters().Count(), 2);
  EXPECT_EQ(copy.Filters()[0]->f1(), 60);
  EXPECT_EQ(copy.Filters()[0]->Gain(), -3.5f);
  EXPECT_TRUE(copy.Filters()[0]->Enabled());
  EXPECT_EQ(copy.Filters()[1]->f2(), 8300);
  EXPECT_FALSE(copy.Filters()[1]->Enabled());

  struct Bad {
    const char* what;
    std::vector<uint8_t> data;
    const char* message;
  };
  std::vector<uint8_t> wrongMagic = stored;
  wrongMagic[2] = 'X';
  std::vector<uint8_t> truncated(stored.begin(), stored.end() - 5);
  std::vector<uint8_t> wrongClass = stored;
  wrongClass[4 + 1 + 4 + 4 + 4 + 2 + 3] = 'X';
  std::vector<uint8_t> hugeText = stored;
  hugeText[8] = 0x7f;
  const Bad bads[] = {
      {"wrong magic", wrongMagic, "Invalid Object stream"},
      {"empty", {}, "Invalid Object stream"},
      {"unknown band class", wrongClass, "Invalid Object stream"},
      {"truncated", truncated, "Stream read error"},
      {"description longer than the data", hugeText, "Stream read error"},
  };
  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.what);
    TMMEqualizer target;
    target.SetDescription("Mine");
    target.Filters().Add(100, 200, 5);
    try {
      target.ReadFilters(bad.data);
      ADD_FAILURE() << "no error";
    } catch (const EMMStreamError& e) {
      EXPECT_STREQ(e.what(), bad.message);
    }
    EXPECT_EQ(target.Description(), "Mine");
    ASSERT_EQ(target.Filters().Count(), 1) << "a bad stream must lose nothing";
    EXPECT_EQ(target.Filters()[0]->Gain(), 5);
  }
}

TEST(Equalizer, BandChangesNotify) {
  TMMEqualizer eq;
  int changes = 0;
  eq.OnChange = [&](TComponent*) { ++changes; };
  TMMEQFilter* band = eq.Filters().Add(100, 200, 0);
  EXPECT_EQ(changes, 1);
  band->SetValue(2, 0);  // unchanged
  band->SetValue(7, 3);  // no such value
  EXPECT_EQ(changes, 1);
  band->SetValue(2, 4);
  band->SetEnabled(false);
  EXPECT_EQ(changes, 3);
  TMMEQFilterList other;
  other.Add(1, 2, 3);
  other.Add(4, 5, 6);
  eq.SetFilters(&other);
  EXPECT_EQ(changes, 4) << "an assigned list reports once";
  EXPECT_EQ(eq.Filters().Count(), 2);
  other.Items(0)->SetValue(2, 9);
  EXPECT_EQ(eq.Filters()[0]->Gain(), 3) << "copies, not shared bands";
}

namespace {

// A worker standing in for the wave output's delivery thread.
class AudioThread : public TMMDSPThread {
 public:
  AudioThread(TMMEqualizer& eq, std::vector<int16_t> samples, int buffers)
      : TMMDSPThread(&eq), FEq(eq), FSamples(std::move(samples)), FBuffers(buffers) {}
  ~AudioThread() override { WaitFor(); }

 protected:
  void Execute() override {
    for (int i = 0; i < FBuffers && !Terminated(); ++i) {
      TestBuffer buffer(FSamples);
      FEq.BufferReady(buffer.Header());
    }
  }

 private:
  TMMEqualizer& FEq;
  std::vector<int16_t> FSamples;
  int FBuffers;
};

}  // namespace

TEST(Equalizer, ClippingRaisesOverflowOnTheMainThreadOncePerBuffer) {
  PlayerEqualizer player;
  for (int i = 0; i < 7; ++i) player.eq.Filters()[i]->SetValue(2, 16);
  int overflows = 0;
  bool offMainThread = false;
  player.eq.OnPcmOverflow = [&](TComponent* sender) {
    ++overflows;
    offMainThread |= !IsMainThread() || sender != &player.eq;
  };
  AudioThread audio(player.eq, StereoSine(1000, 32767, kBufferFrames), 3);
  audio.Resume();
  EXPECT_TRUE(PumpUntil([&] { return audio.Finished(); }, 10000));
  EXPECT_EQ(overflows, 3);
  EXPECT_FALSE(offMainThread);

  // A buffer that does not clip raises nothing (without the loud history).
  for (int i = 0; i < 7; ++i) player.eq.Filters()[i]->SetValue(2, 0);
  player.eq.SetEnabled(false);
  player.eq.SetEnabled(true);
  player.Push(StereoSine(1000, 10000, kBufferFrames));
  EXPECT_EQ(overflows, 3);
}

TEST(Equalizer, UserInterfaceChangesWhileTheAudioThreadFilters) {
  PlayerEqualizer player;
  AudioThread audio(player.eq, StereoSine(700, 8000, kBufferFrames), 400);
  // The audio thread starts after the first change, so however the two are scheduled the
  // changes never all come after it has finished.
  int round = 0;
  do {
    player.eq.SetEnabled(round % 3 != 0);
    player.eq.Filters()[round % 7]->SetValue(2, static_cast<float>(round % 33 - 16));
    player.eq.SetWindow(round % 2 ? fwHamming : fwGaussian);
    if (round++ == 0) audio.Resume();
    PumpMessages();
  } while (!audio.Finished());
  audio.WaitFor();
  // Back to a known state, the filter works as on a fresh start.
  player.eq.SetWindow(fwGaussian);
  for (int i = 0; i < 7; ++i) player.eq.Filters()[i]->SetValue(2, 0);
  player.eq.SetEnabled(false);
  player.eq.SetEnabled(true);
  const std::vector<int16_t> in = StereoSine(700, 8000, kBufferFrames);
  const std::vector<int16_t> out = player.Push(in);
  const double gain = std::pow(10.0, 6 / 20.0) / 2;
  for (size_t i = 2 * 32; i < out.size(); ++i) ASSERT_NEAR(out[i], std::trunc(in[i - 64] * gain), 1) << i;
}

namespace {

class FakeDisplay : public TMMSpectrumTarget {
 public:
  int32_t RefreshSize() const override { return refreshSize; }
  void SetPCMFormat(const TWaveFormatEx* Format) override { format = *Format; }
  void RefreshPCMData(const void* Data, int32_t Bytes) override {
    last.assign(static_cast<const int16_t*>(Data), static_cast<const int16_t*>(Data) + Bytes / 2);
    ++refreshes;
  }
  void ResetData() override {}
  void SetWindow(TMMFFTWindow Window) override { window = Window; }

  int32_t refreshSize = 512;
  TWaveFormatEx format{};
  std::vector<int16_t> last;
  int refreshes = 0;
  TMMFFTWindow window = fwHanning;
};

}  // namespace

TEST(Equalizer, PreviewShowsTheResponseOnALinkedDisplay) {
  TMMEqualizer eq;
  eq.SetSampleRate(kRate);
  eq.SetFFTLen(kN);
  eq.Filters().Add(4000, 8300, 0);
  auto display = std::make_unique<FakeDisplay>();
  eq.SetSpectrum(display.get());
  EXPECT_EQ(display->window, fwRectangular);
  EXPECT_EQ(display->format.nChannels, 1);
  EXPECT_EQ(display->format.wBitsPerSample, 16);
  EXPECT_EQ(display->format.nSamplesPerSec, static_cast<uint32_t>(kRate));

  display->NeedData();
  ASSERT_EQ(display->refreshes, 1);
  ASSERT_EQ(display->last.size(), 256u);  // the display's 512 bytes
  // Flat: the impulse, scaled by the flat gain, a quarter block late.
  EXPECT_NEAR(display->last[kN / 4], 21500 * std::pow(10.0, 6 / 20.0) / 2, 1);
  EXPECT_EQ(display->last[kN / 4 + 3], 0);

  // A band change refreshes the display with the new response.
  eq.Filters()[0]->SetValue(2, 12);
  ASSERT_EQ(display->refreshes, 2);
  EXPECT_NE(display->last[kN / 4 + 3], 0);
  display->refreshSize = 16;  // shorter than two blocks' bytes: two blocks' bytes are sent
  display->NeedData();
  EXPECT_EQ(display->last.size(), static_cast<size_t>(kN));

  display.reset();
  EXPECT_EQ(eq.Spectrum(), nullptr) << "a destroyed display unlinks itself";
  eq.Filters()[0]->SetValue(2, 3);  // must not touch the gone display
}
