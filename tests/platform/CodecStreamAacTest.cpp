// AAC through the codec reader against faad, a decoder that shares no code with FFmpeg, run in
// the same test on the AAC files of the shared test data and on files the test encodes itself.
//
// The two decoders differ in ways that are not faults, and the comparison allows for each:
// - faad applies no gapless data: it keeps the encoder's priming and end padding and leaves out
//   its first frame's output, while the reader drops exactly what the container names. The two
//   decodes are aligned by cross-correlation within a bounded lag (kMaxLag), and the lag found
//   must be the one the file's layout predicts; the table gives each lag with its reason.
// - faad writes a mono stream as two equal channels: its first channel is compared.
// - An AAC stream at 24 kHz or less may carry SBR (HE-AAC) that its ADTS header does not
//   announce. faad decodes every such stream at twice the rate, SBR or not; FFmpeg goes to twice
//   the rate only when SBR data turns up. For a stream without SBR the core rate is right: the
//   test checks that faad's upper half band is empty, and compares with faad's output brought
//   down to the core rate by sox.
// - Perceptual noise substitution fills a band with noise from the decoder's own generator, so
//   two correct decoders differ there by the noise itself: the test's own files are encoded
//   without it (the real-world ones use none).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/CodecSamples.h"
#include "tests/support/WavTestFile.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& S) { return "'" + S + "'"; }

struct TPcm {
  int Rate = 0;
  int Channels = 0;
  std::vector<int16_t> Samples;  // interleaved
  int64_t Frames() const { return Channels ? static_cast<int64_t>(Samples.size()) / Channels : 0; }
};

bool ReadPcm(const std::string& Wav, TPcm& Out) {
  wavtest::TTestWav wav;
  if (!wavtest::ReadWav(Wav, wav) || wav.Format[14] != 16) return false;
  Out.Rate = static_cast<int>(wavtest::Le32(wav.Format.data() + 4));
  Out.Channels = wav.Format[2];
  Out.Samples.resize(wav.Data.size() / 2);
  std::memcpy(Out.Samples.data(), wav.Data.data(), Out.Samples.size() * 2);
  return true;
}

// faad's 16-bit decode of In, brought to Rate by sox when Rate is given.
bool FaadDecode(const std::string& In, const wavtest::TTempDir& Dir, TPcm& Out, int Rate = 0) {
  const std::string wav = Dir.File("faad.wav");
  if (!wavtest::Run("faad -q -b 1 -o " + Quoted(wav) + " " + Quoted(In) + " >/dev/null")) return false;
  if (Rate == 0) return ReadPcm(wav, Out);
  const std::string resampled = Dir.File("faad-resampled.wav");
  return wavtest::Run("sox -D " + Quoted(wav) + " -r " + std::to_string(Rate) + " " + Quoted(resampled) + " rate -v") &&
         ReadPcm(resampled, Out);
}

std::vector<double> Channel(const TPcm& Pcm, int Index) {
  std::vector<double> out(static_cast<size_t>(Pcm.Frames()));
  for (size_t i = 0; i < out.size(); ++i) out[i] = Pcm.Samples[i * Pcm.Channels + Index];
  return out;
}

// The lag L within ±MaxLag at which Ours[i] best matches Theirs[i + L], judged on a stretch of
// Ours away from both ends.
int64_t BestLag(const std::vector<double>& Ours, const std::vector<double>& Theirs, int64_t MaxLag) {
  const int64_t n = static_cast<int64_t>(Ours.size());
  const int64_t start = std::min<int64_t>(n / 4, MaxLag);
  const int64_t length = std::min<int64_t>(n - 2 * start, 16384);
  int64_t best = 0;
  double bestScore = -2;
  for (int64_t lag = -MaxLag; lag <= MaxLag; ++lag) {
    if (start + lag < 0 || start + lag + length > static_cast<int64_t>(Theirs.size())) continue;
    double cross = 0, ours = 0, theirs = 0;
    for (int64_t i = start; i < start + length; ++i) {
      cross += Ours[i] * Theirs[i + lag];
      ours += Ours[i] * Ours[i];
      theirs += Theirs[i + lag] * Theirs[i + lag];
    }
    const double score = cross / std::sqrt(ours * theirs + 1e-9);
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

struct TDifference {
  int Largest = 0;     // steps of 16 bits
  double SnrDb = 0;    // the reader's signal against the difference
  int64_t Compared = 0;
};

// Ours against Theirs shifted by Lag, over every sample both have.
TDifference Compare(const std::vector<double>& Ours, const std::vector<double>& Theirs, int64_t Lag) {
  TDifference d;
  double signal = 0, noise = 0;
  for (int64_t i = std::max<int64_t>(0, -Lag); i < static_cast<int64_t>(Ours.size()); ++i) {
    if (i + Lag >= static_cast<int64_t>(Theirs.size())) break;
    const double e = Ours[i] - Theirs[i + Lag];
    d.Largest = std::max(d.Largest, static_cast<int>(std::abs(e)));
    signal += Ours[i] * Ours[i];
    noise += e * e;
    ++d.Compared;
  }
  d.SnrDb = 10 * std::log10((signal + 1) / (noise + 1));
  return d;
}

// The share of the signal's energy above Hz, by a plain DFT of short blocks.
double EnergyShareAbove(const std::vector<double>& Signal, int Rate, double Hz) {
  constexpr int kBlock = 512;
  double above = 0, all = 0;
  for (size_t at = 0; at + kBlock <= Signal.size(); at += kBlock * 8) {
    for (int bin = 1; bin < kBlock / 2; ++bin) {
      double re = 0, im = 0;
      for (int i = 0; i < kBlock; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / kBlock);
        re += w * Signal[at + i] * std::cos(2 * M_PI * bin * i / kBlock);
        im -= w * Signal[at + i] * std::sin(2 * M_PI * bin * i / kBlock);
      }
      const double power = re * re + im * im;
      all += power;
      if (bin * static_cast<double>(Rate) / kBlock > Hz) above += power;
    }
  }
  return all > 0 ? above / all : 0;
}

}  // namespace


namespace {

// Four frames of plain AAC, two of HE-AAC: more than any priming or filter bank delay.
constexpr int64_t kMaxLag = 4096;

// How closely the reader's samples must follow faad's.
enum class TTolerance {
  // Both decode in floating point and round to 16 bits: a value near a half may round either way.
  Rounding,
  // SBR runs through each decoder's own floating-point filter banks; their differences, scaled by
  // the high band's envelope, come to a few tens of steps on loud passages.
  Sbr,
  // Compared with faad's double-rate output brought down to the core rate: faad's SBR filter
  // bank and sox's resampling filter shape the top of the band, so only the error's energy is
  // bounded.
  CoreRate,
};

constexpr int kRoundingSteps = 1;
constexpr int kSbrSteps = 32;          // -60 dB of full scale
constexpr double kSbrSnrDb = 90;
constexpr double kCoreRateSnrDb = 50;  // the error below 0.3 % of the signal

struct TAacCase {
  const char* File;     // in the shared test data, or made by Encoder
  const char* Encoder;  // ffmpeg's options making File from Source; nullptr: shared test data
  const char* Synth;    // sox's effect making the wave file the encoder takes, at Rate and Channels
  int Rate;             // what the reader must deliver
  int Channels;
  int64_t Lag;          // where the reader's first sample is in faad's output
  TTolerance Tolerance;
  int64_t LengthOver;   // samples the reader's stated length has beyond what it delivers
  const char* Why;
};

const TAacCase kCases[] = {
    {"stereo.m4a", "-c:a aac -aac_pns 0 -b:a 128k", "synth 3 sine 100-15000 sine 15000-100", 44100, 2,
     0, TTolerance::Rounding, 0,
     "the edit list drops the encoder's 1024 samples of priming; faad leaves out its first frame instead"},
    {"stereo.aac", "-c:a aac -aac_pns 0 -b:a 128k", "synth 3 sine 100-15000 sine 15000-100", 44100, 2,
     -1024, TTolerance::Rounding, 0, "ADTS names no priming: the reader keeps the first frame, faad does not"},
    {"mono.m4a", "-c:a aac -aac_pns 0 -b:a 64k", "synth 3 sine 100-15000", 44100, 1, 0,
     TTolerance::Rounding, 0, "as stereo.m4a; faad writes the mono stream twice"},
    {"low.aac", "-c:a aac -aac_pns 0 -b:a 32k", "synth 3 sine 100-7000", 16000, 1, -543,
     TTolerance::CoreRate, 0,
     "no SBR, but faad decodes at 32 kHz: it leaves out its first frame and its SBR filter bank delays the "
     "rest by 481 core samples"},
    {"beets/full.m4a", nullptr, nullptr, 44100, 1, 1088, TTolerance::Rounding, 0,
     "iTunes' gapless record names 2112 samples of priming; faad leaves out 1024"},
    {"tinytag/mpeg4_with_image.m4a", nullptr, nullptr, 8000, 1, -1024, TTolerance::Rounding, 0,
     "no priming named: the reader keeps the first frame, faad does not"},
    {"music-metadata/aac/adts-mpeg4.aac", nullptr, nullptr, 16000, 1, 481, TTolerance::CoreRate, 1024,
     "libfaac's stream carries no SBR. Its first frame holds only the encoder's name and no channel: FFmpeg "
     "gives no samples for it, faad a frame it leaves out, so both start at the second frame; faad's SBR "
     "filter bank delays by 481 core samples. The stated length counts that frame (telling it apart would "
     "take a decode); the cut-off last one is left out"},
    {"taglib/zero-length-mdat.m4a", nullptr, nullptr, 44100, 1, -2048, TTolerance::Sbr, 0,
     "HE-AAC with SBR at 44.1 kHz, no priming named: faad leaves out its first frame of 2048 samples"},
};

std::string MakeFixture(const TAacCase& Case, const wavtest::TTempDir& Dir) {
  const std::string wav = Dir.File(std::string(Case.File) + ".wav");
  const std::string made = Dir.File(Case.File);
  const std::string format = "-r " + std::to_string(Case.Rate) + " -c " + std::to_string(Case.Channels) + " -b 16 ";
  const bool ok = wavtest::Run("sox -R -n " + format + Quoted(wav) + " " + Case.Synth + " vol 0.5") &&
                  wavtest::Run("ffmpeg -v error -y -i " + Quoted(wav) + " " + Case.Encoder + " " + Quoted(made));
  return ok ? made : "";
}

// One channel of the reader's against the same of faad's, once aligned.
void ExpectAlike(const TAacCase& Case, const std::vector<double>& Ours, const std::vector<double>& Theirs) {
  const int64_t frame = Case.Tolerance == TTolerance::Sbr ? 2048 : 1024;
  const int64_t lag = BestLag(Ours, Theirs, kMaxLag);
  EXPECT_EQ(lag, Case.Lag) << Case.Why;
  const TDifference d = Compare(Ours, Theirs, lag);
  // All but the frame faad leaves out.
  EXPECT_GE(d.Compared, static_cast<int64_t>(Ours.size()) - frame) << "too little overlaps to compare";
  switch (Case.Tolerance) {
    case TTolerance::Rounding: EXPECT_LE(d.Largest, kRoundingSteps); break;
    case TTolerance::Sbr:
      EXPECT_LE(d.Largest, kSbrSteps);
      EXPECT_GE(d.SnrDb, kSbrSnrDb);
      break;
    case TTolerance::CoreRate: EXPECT_GE(d.SnrDb, kCoreRateSnrDb); break;
  }
  // Aligned, the two end within one frame: what faad has beyond is the padding the reader drops
  // (or, at the core rate, faad's filter bank delay).
  EXPECT_LT(std::abs(static_cast<int64_t>(Theirs.size()) - lag - static_cast<int64_t>(Ours.size())), frame);
}

TEST(CodecStreamAac, SamplesAndLengthsAgreeWithFaad) {
  if (!wavtest::Run("command -v faad >/dev/null && command -v ffmpeg >/dev/null && command -v sox >/dev/null"))
    FAIL() << "faad, ffmpeg and sox are needed: scripts/install-deps installs them";
  wavtest::TTempDir dir;
  int compared = 0;
  for (const TAacCase& c : kCases) {
    SCOPED_TRACE(c.File);
    std::string path = c.Encoder ? MakeFixture(c, dir) : std::string(TARQ_TESTDATA_DIR) + "/" + c.File;
    if (c.Encoder == nullptr && !fs::exists(path)) continue;  // shared test data is optional
    ASSERT_FALSE(path.empty()) << "could not encode the fixture";

    const codectest::TDecoded ours = codectest::DecodeFile(path);
    ASSERT_TRUE(ours.Ok) << ours.Error;
    EXPECT_EQ(ours.Info.SampleRate, c.Rate);
    ASSERT_EQ(ours.Info.Channels, c.Channels);
    const TPcm reader{ours.Info.SampleRate, ours.Info.Channels, ours.Samples};
    EXPECT_EQ(ours.Info.Length - reader.Frames(), c.LengthOver);

    TPcm faad;
    ASSERT_TRUE(FaadDecode(path, dir, faad)) << "faad could not decode it";
    EXPECT_EQ(faad.Channels, 2);
    if (c.Tolerance == TTolerance::CoreRate) {
      // faad's rate is twice the core's; had the stream SBR, its upper half would hold sound.
      ASSERT_EQ(faad.Rate, 2 * c.Rate);
      EXPECT_LT(EnergyShareAbove(Channel(faad, 0), faad.Rate, c.Rate / 2.0), 1e-6);
      ASSERT_TRUE(FaadDecode(path, dir, faad, c.Rate));
    }
    ASSERT_EQ(faad.Rate, c.Rate);
    for (int channel = 0; channel < c.Channels; ++channel) {
      SCOPED_TRACE("channel " + std::to_string(channel));
      ExpectAlike(c, Channel(reader, channel), Channel(faad, channel));
    }
    ++compared;
  }
  EXPECT_GE(compared, 4);
}

}  // namespace
