// Every codec the compression manager offers must decode to exactly what sox, an independent
// implementation, decodes the same file to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/acm/Acm.h"
#include "tests/platform/AcmTestSupport.h"
#include "tests/support/WavTestFile.h"

namespace {

using acmtest::AsFormat;
using acmtest::ConvertAll;
using acmtest::Pcm;

// Decodes a WAV through one stream to 16-bit PCM with the file's channels and rate.
bool AcmDecodeFile(const std::string& Path, uint32_t Chunk, std::vector<int16_t>& Out, std::string& Why) {
  wavtest::TTestWav wav;
  if (!wavtest::ReadWav(Path, wav)) { Why = "unreadable"; return false; }
  const TAcmWaveFormat* src = AsFormat(wav.Format);
  // The target is 16-bit PCM with the source's channels and rate, because decoders refuse a rate
  // change. Comparing with sox then needs no resampling.
  const TAcmWaveFormat dst = Pcm(16, src->nChannels, static_cast<int>(src->nSamplesPerSec));
  std::vector<uint8_t> bytes;
  // No open flags are passed, so the stream runs in its default quality.
  if (!ConvertAll(src, &dst, wav.Data, Chunk, 0, bytes)) { Why = "conversion failed"; return false; }
  Out = wavtest::AsSamples(bytes);
  return true;
}

void ExpectSameAsSox(const std::string& Path, int Tolerance, uint32_t Chunk) {
  std::vector<int16_t> ours, reference;
  std::string why;
  // The sox decode must yield exactly as many samples, so a dropped or extra partial block fails
  // on the size check before any values are compared.
  ASSERT_TRUE(AcmDecodeFile(Path, Chunk, ours, why)) << Path << ": " << why;
  ASSERT_TRUE(wavtest::SoxDecode16(Path, reference)) << "sox cannot decode " << Path;
  ASSERT_EQ(ours.size(), reference.size()) << Path;
  int worst = 0;
  size_t where = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    // Both samples are promoted to int before subtracting, so even 32767 - (-32768) = 65535 cannot
    // overflow.
    const int d = std::abs(ours[i] - reference[i]);
    if (d > worst) { worst = d; where = i; }
  }
  // Only the single worst sample is reported, together with its index and both values.
  EXPECT_LE(worst, Tolerance) << Path << ": sample " << where << " is " << ours[where] << ", sox says "
                              << reference[where];
}

// One synthetic case: the sox encoding options for the generated file, its channel count and rate,
// and the largest per-sample difference allowed.
struct TSoxCase {
  const char* Name;
  const char* Encode;  // sox output options
  int Channels;
  int Rate;
  int Tolerance;
};

// GoogleTest calls this to print a parameter, so failures show the case name instead of a byte
// dump.
void PrintTo(const TSoxCase& Case, std::ostream* Out) { *Out << Case.Name; }

class AcmDecodeSox : public ::testing::TestWithParam<TSoxCase> {};

TEST_P(AcmDecodeSox, DecodesLikeSox) {
  if (!wavtest::HaveSox()) GTEST_SKIP() << "sox is not installed";
  const TSoxCase& c = GetParam();
  wavtest::TTempDir dir;
  const std::string coded = dir.File("coded.wav");
  // A sweep over loud noise drives the adaptive codecs through their whole step range.
  const std::string make = "sox -D -n -r " + std::to_string(c.Rate) + " -c " + std::to_string(c.Channels) + " " +
                           c.Encode + " '" + coded + "' synth 1.3 sine 100:9000 synth 1.3 whitenoise amod 2 vol 0.9";
  ASSERT_TRUE(wavtest::Run(make)) << make;
  // Chunks that are no multiple of the block size make the stream keep bytes back.
  for (uint32_t chunk : {1000u, 8192u}) ExpectSameAsSox(coded, c.Tolerance, chunk);
}

// Only the floating-point cases allow one 16-bit step of difference. Every integer and coded case
// must match sox exactly.
INSTANTIATE_TEST_SUITE_P(
    Codecs, AcmDecodeSox,
    ::testing::Values(TSoxCase{"ALawStereo", "-e a-law", 2, 8000, 0},
                      TSoxCase{"MuLawMono", "-e u-law", 1, 11025, 0},
                      TSoxCase{"ImaAdpcmStereo", "-e ima-adpcm", 2, 44100, 0},
                      TSoxCase{"ImaAdpcmMono", "-e ima-adpcm", 1, 22050, 0},
                      TSoxCase{"MsAdpcmStereo", "-e ms-adpcm", 2, 22050, 0},
                      TSoxCase{"MsAdpcmMono", "-e ms-adpcm", 1, 8000, 0},
                      TSoxCase{"Gsm", "-e gsm-full-rate", 1, 8000, 0},
                      TSoxCase{"Float32", "-e floating-point -b 32", 2, 44100, 1},
                      TSoxCase{"Float64", "-e floating-point -b 64", 1, 48000, 1},
                      TSoxCase{"Pcm24Extensible", "-e signed -b 24", 2, 44100, 0},
                      TSoxCase{"Pcm32", "-e signed -b 32", 1, 96000, 0},
                      TSoxCase{"Pcm8", "-e unsigned -b 8", 2, 11025, 0},
                      TSoxCase{"Pcm24Plain", "-e signed -b 24 -t wavpcm", 2, 32000, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// The files come from a folder fixed at build time, and the test is skipped when that folder or
// sox is missing.
TEST(AcmDecodeTestData, RealWorldFilesDecodeLikeSox) {
  const std::string root = TARQ_TESTDATA_DIR;
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no test data at " << root;
  if (!wavtest::HaveSox()) GTEST_SKIP() << "sox is not installed";
  const struct { const char* File; int Tolerance; } files[] = {
      {"tinytag/8bit_pcm.wav", 0},
      {"tinytag/24bit_pcm.wav", 0},
      {"tinytag/32bit_pcm.wav", 0},
      {"tinytag/32bit_float.wav", 1},
      {"tinytag/24bit_pcm_extended.wav", 0},
      {"tinytag/32bit_pcm_extended.wav", 0},
      {"tinytag/adpcm.wav", 0},
      {"tinytag/adpcm_no_byterate.wav", 0},
      {"tinytag/gsm_6_10.wav", 0},
      {"music-metadata/wav/alaw.wav", 0},
      {"music-metadata/wav/mulaw.wav", 0},
      {"music-metadata/riff_adobe_audition.wav", 0},
      {"scipy/test-8000Hz-le-1ch-1byte-ulaw.wav", 0},
      {"scipy/test-48000Hz-2ch-64bit-float-le-wavex.wav", 1},
      {"taglib/alaw.wav", 0},
      {"taglib/uint8we.wav", 0},
      {"taglib/float64.wav", 1},
      {"hound/pop.wav", 0},
      {"hound/waveformatextensible-ieeefloat-44100Hz-mono.wav", 1},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.File);
    // 4096 is the chunk size used for every file.
    ExpectSameAsSox(root + "/" + f.File, f.Tolerance, 4096);
  }
}

}  // namespace
