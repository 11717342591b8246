// The PCM converter in a chain: what output it settles on, pass-through, decoding and rate
// changes over the pull and the push path, and its errors.
#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "sources/PCMConverter.h"
#include "tests/sources/ConverterTestChain.h"
#include "tests/support/WavTestFile.h"

namespace {

// Builds a TWaveFormatEx inside a byte vector laid out by pcmBuildWaveHeader, so a test can copy
// it, change its tag or hand it to a source.
std::vector<uint8_t> PcmFormat(int Bits, int Channels, int Rate) {
  std::vector<uint8_t> bytes(sizeof(TWaveFormatEx));
  pcmBuildWaveHeader(reinterpret_cast<PWaveFormatEx>(bytes.data()), static_cast<uint16_t>(Bits),
                     static_cast<uint16_t>(Channels), Rate);
  return bytes;
}

const TWaveFormatEx* AsWave(const std::vector<uint8_t>& Bytes) {
  return reinterpret_cast<const TWaveFormatEx*>(Bytes.data());
}

// The converter the player puts in front of its equalizer.
void MakePlayerConverter(TMMPCMConverter& Converter) {
  // AutoConvert is off and only rpBits is required, so only the 16-bit depth is forced on the
  // output. Channels and rate follow the input, and the 22050 Hz setting is not required.
  Converter.BeginLoading();
  Converter.SetQuality(cqHigh);
  Converter.SetAutoConvert(false);
  Converter.SetSampleRate(22050);
  Converter.SetBitLength(b16Bit);
  Converter.SetRequired({rpBits});
  Converter.Loaded();
}

void ExpectFormat(const TWaveFormatEx* Format, int Tag, int Bits, int Channels, int Rate) {
  ASSERT_NE(Format, nullptr);
  EXPECT_EQ(Format->wFormatTag, Tag);
  EXPECT_EQ(Format->wBitsPerSample, Bits);
  EXPECT_EQ(Format->nChannels, Channels);
  EXPECT_EQ(Format->nSamplesPerSec, static_cast<uint32_t>(Rate));
}

// Bytes without a short period: i*7 plus i/251, truncated to a byte. So i=1 gives 7, and i=251
// gives 1758 mod 256 = 222.
std::vector<uint8_t> Ramp(size_t Bytes) {
  std::vector<uint8_t> data(Bytes);
  for (size_t i = 0; i < Bytes; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return data;
}

// One complete open, start, pull, stop and close cycle, returning every byte pulled with buffers
// of BufferBytes.
std::vector<uint8_t> Convert(TMMPCMConverter& Converter, uint32_t BufferBytes) {
  Converter.Opened();
  Converter.Started();
  auto out = PullAll(Converter, BufferBytes);
  Converter.Stopped();
  Converter.Closed();
  return out;
}

TEST(PCMConverter, PlayerConverterPassesCdFormatUntouched) {
  const auto data = Ramp(44100);
  TTestMemorySource source(PcmFormat(16, 2, 44100), data, 3000);
  TMMPCMConverter converter;
  MakePlayerConverter(converter);
  converter.SetInput(&source);
  // 16-bit stereo already meets the only requirement, so nothing must be converted although
  // conversion is possible. The 3000-byte deliveries arrive unchanged through 4096-byte buffers.
  EXPECT_FALSE(converter.MustConvert());
  EXPECT_TRUE(converter.CanConvert());
  ExpectFormat(converter.PWaveFormat(), 1, 16, 2, 44100);
  EXPECT_EQ(Convert(converter, 4096), data);
}

TEST(PCMConverter, PlayerConverterWidensEightBitsOnly) {
  std::vector<uint8_t> data = {0, 1, 127, 128, 129, 255};
  TTestMemorySource source(PcmFormat(8, 1, 11025), data, 4);
  TMMPCMConverter converter;
  MakePlayerConverter(converter);
  converter.SetInput(&source);
  EXPECT_TRUE(converter.MustConvert());
  EXPECT_TRUE(converter.CanConvert());
  ExpectFormat(converter.PWaveFormat(), 1, 16, 1, 11025);
  converter.Opened();
  ASSERT_NE(converter.Conversion(), nullptr);
  // One stage only: the depth is widened while channels and rate are kept.
  EXPECT_EQ(converter.Conversion()->Stages.size(), 1u);
  converter.Closed();
  const auto out = wavtest::AsSamples(Convert(converter, 5));
  // Unsigned 8-bit v becomes (v - 128) * 256: 0 gives -32768, 128 gives 0 and 255 gives 32512.
  EXPECT_EQ(out, (std::vector<int16_t>{-32768, -32512, -256, 0, 256, 32512}));
}

TEST(PCMConverter, PropertiesAndTheirLimits) {
  TMMPCMConverter converter;
  EXPECT_EQ(converter.Quality(), cqLow);
  EXPECT_TRUE(converter.AutoConvert());
  EXPECT_EQ(converter.BitLength(), b8Bit);
  EXPECT_EQ(converter.Mode(), mMono);
  EXPECT_EQ(converter.SampleRate(), 11025);
  EXPECT_EQ(converter.Required(), (TMMRequiredParams{rpBits, rpChannels, rpSampleRate}));
  // Rates are clamped to 8000..88200, so 5000 becomes 8000 and 96000 becomes 88200, while rates
  // inside the range are kept.
  for (const auto& [asked, kept] : {std::pair{5000, 8000}, {96000, 88200}, {8000, 8000}, {88200, 88200}, {44100, 44100}}) {
    converter.SetSampleRate(asked);
    EXPECT_EQ(converter.SampleRate(), kept) << asked;
  }
  converter.SetMode(mStereo);
  converter.SetMode(static_cast<TMMMode>(2));
  EXPECT_EQ(converter.Mode(), mStereo);
}

TEST(PCMConverter, RequiredParametersShapeTheOutputWithoutAutoConvert) {
  TTestMemorySource source(PcmFormat(16, 2, 44100), {}, 1);
  TMMPCMConverter converter;
  converter.SetAutoConvert(false);
  converter.SetBitLength(b8Bit);
  converter.SetMode(mMono);
  converter.SetSampleRate(22050);
  // With AutoConvert off, only the listed parameters come from the properties: mono and 22050 Hz,
  // while the depth follows the 16-bit input.
  converter.SetRequired({rpChannels, rpSampleRate});
  // Properties wait for the next input format when AutoConvert is off.
  converter.SetInput(&source);
  ExpectFormat(converter.PWaveFormat(), 1, 16, 1, 22050);
  converter.SetRequired({rpBits});
  ExpectFormat(converter.PWaveFormat(), 1, 16, 1, 22050);
  converter.ChangePWaveFormat(source.PWaveFormat());
  // Now only rpBits applies: the 8-bit property is used, and channels and rate come from the
  // stereo 44100 Hz input.
  ExpectFormat(converter.PWaveFormat(), 1, 8, 2, 44100);
}

TEST(PCMConverter, RejectsARequestForNonPcmOutput) {
  TMMPCMConverter converter;
  const auto format = PcmFormat(24, 2, 44100);
  try {
    converter.SetPWaveFormat(const_cast<PWaveFormatEx>(AsWave(format)));
    FAIL() << "a 24-bit output was accepted";
  } catch (const EMMConverterError& e) {
    EXPECT_STREQ(e.what(), "Invalid WaveFormat");
  }
}

TEST(PCMConverter, NoWayToTheOutputFailsWhenTheChainOpens) {
  // In each case there is no way from input to output: a tag the converter cannot decode, or a
  // compression manager reported as absent (version 0) or as too old.
  struct TCase {
    const char* What;
    std::vector<uint8_t> Format;
    uint32_t Version;  // of the compression manager; 0 for none
  };
  auto mp3 = PcmFormat(16, 2, 44100);
  reinterpret_cast<PWaveFormatEx>(mp3.data())->wFormatTag = 0x0055;
  const TCase cases[] = {
      {"a format no stream decodes", mp3, acmGetVersion()},
      {"no compression manager", PcmFormat(8, 1, 11025), 0},
      {"a manager older than 2.00", PcmFormat(8, 1, 11025), 0x01000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // The simulated version holds until acmEndSimulation, so each case ends it before the next
    // case sets its own.
    acmSimulateVersion(c.Version);
    TTestMemorySource source(c.Format, {}, 1);
    TMMPCMConverter converter;
    MakePlayerConverter(converter);
    converter.SetInput(&source);
    // CanConvert reports the failure as soon as the input is set, but the error is thrown only by
    // Opened.
    EXPECT_FALSE(converter.CanConvert());
    // Until then the data would pass unchanged.
    EXPECT_EQ(std::memcmp(converter.PWaveFormat(), c.Format.data(), sizeof(TWaveFormatEx)), 0);
    try {
      converter.Opened();
      ADD_FAILURE() << "opened";
    } catch (const EMMConverterError& e) {
      EXPECT_STREQ(e.what(), "Unable to convert to destination format");
    }
    acmEndSimulation();
  }
}

class PCMConverterFiles : public ::testing::Test {
 protected:
  // Every test of this fixture builds its input with sox, so all of them are skipped where sox is
  // missing.
  void SetUp() override {
    if (!wavtest::HaveSox()) GTEST_SKIP() << "sox is not installed";
  }
  // A sox-made WAV of the given encoding.
  wavtest::TTestWav Make(const std::string& Options, int Channels, int Rate, const std::string& Synth) {
    // Each call writes a new numbered file in the fixture's directory. -D turns off sox's
    // dithering, so that sox's own decode can be matched exactly.
    const std::string path = FDir.File("f" + std::to_string(FCount++) + ".wav");
    EXPECT_TRUE(wavtest::Run("sox -D -n -r " + std::to_string(Rate) + " -c " + std::to_string(Channels) + " " +
                             Options + " " + path + " synth " + Synth));
    wavtest::TTestWav wav;
    EXPECT_TRUE(wavtest::ReadWav(path, wav));
    // The last file made is the one SoxSamples decodes as the reference.
    FPath = path;
    return wav;
  }
  std::vector<int16_t> SoxSamples() {
    std::vector<int16_t> samples;
    EXPECT_TRUE(wavtest::SoxDecode16(FPath, samples));
    return samples;
  }

  wavtest::TTempDir FDir;
  std::string FPath;
  int FCount = 0;
};

TEST_F(PCMConverterFiles, AutoConvertDecodesAdpcmLikeSoxOverPullAndPush) {
  const auto wav = Make("-e ima-adpcm", 2, 22050, "1.1 sine 200:5000 vol 0.8");
  const auto reference = SoxSamples();
  TMMPCMConverter converter;
  // Deliveries that end inside blocks make the decoder keep bytes back between chunks.
  TTestMemorySource source(wav.Format, wav.Data, 1000);
  // With AutoConvert on, the ADPCM input is decoded to 16-bit PCM at its own channels and rate.
  converter.SetInput(&source);
  ExpectFormat(converter.PWaveFormat(), 1, 16, 2, 22050);
  EXPECT_EQ(wavtest::AsSamples(Convert(converter, 3000)), reference);

  TTestSink sink;
  // The same converter is now fed by push: with no input, with the ADPCM format set directly, and
  // with a sink receiving buffers of at most 2048 bytes.
  converter.SetInput(nullptr);
  converter.ChangePWaveFormat(reinterpret_cast<PWaveFormatEx>(const_cast<uint8_t*>(wav.Format.data())));
  converter.SetOutput(&sink);
  converter.SetBufferSize(2048);
  converter.Opened();
  converter.Started();
  PMMWaveHdr header = AllocWaveHeader(777);
  // 777-byte pieces end inside blocks, so partial blocks must carry over from one BufferReady call
  // to the next.
  for (size_t at = 0; at < wav.Data.size(); at += 777) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(777, wav.Data.size() - at));
    std::memcpy(header->lpData, wav.Data.data() + at, n);
    header->dwBytesRecorded = n;
    converter.BufferReady(header);
  }
  FreeWaveHeader(header);
  converter.Closed();
  EXPECT_LE(sink.Largest, 2048u);
  // Pushing has no end-of-data call, so only a last part block may be missing.
  const auto pushed = wavtest::AsSamples(sink.Received);
  // The pushed samples must be a prefix of the reference, falling short of it by at most 2 * 1017
  // samples.
  ASSERT_GE(pushed.size() + 2 * 1017, reference.size());
  EXPECT_TRUE(std::equal(pushed.begin(), pushed.end(), reference.begin()));
}

TEST_F(PCMConverterFiles, AResetForgetsBytesHeldBackFromTheOldPosition) {
  const auto wav = Make("-e ms-adpcm", 2, 8000, "0.5 sine 300 vol 0.8");
  TMMPCMConverter converter;
  TTestMemorySource source(wav.Format, wav.Data, 1000);
  converter.SetInput(&source);
  converter.Opened();
  converter.Started();
  PMMWaveHdr header = AllocWaveHeader(3000);
  bool more = false;
  // One 3000-byte load against 1000-byte deliveries leaves part of a block held in the decoder,
  // which the assertion checks before the reset.
  converter.BufferLoad(header, more);
  FreeWaveHeader(header);
  ASSERT_TRUE(acmHasKeptBytes(converter.Conversion()));
  source.Rewind();
  // If the held bytes survived the reset, they would be decoded ahead of the rewound data, and the
  // output would no longer match sox's decode.
  converter.Reseting();
  const auto again = wavtest::AsSamples(PullAll(converter, 3000));
  converter.Closed();
  EXPECT_EQ(again, SoxSamples());
}

TEST_F(PCMConverterFiles, DecodingAndANewRateAreTwoPlannedStreams) {
  const auto wav = Make("-e ms-adpcm", 1, 22050, "1 sine 1000 vol 0.5");
  TMMPCMConverter converter;
  converter.SetQuality(cqHigh);
  converter.SetAutoConvert(false);
  converter.SetBitLength(b16Bit);
  converter.SetMode(mStereo);
  // Mono 22050 Hz ADPCM to 16-bit stereo at 44100 Hz needs decoding, a channel change and a
  // doubled rate.
  converter.SetSampleRate(44100);
  TTestMemorySource source(wav.Format, wav.Data, 8192);
  converter.SetInput(&source);
  ExpectFormat(converter.PWaveFormat(), 1, 16, 2, 44100);

  std::vector<std::vector<uint8_t>> steps;
  // The plan has two streams, and the first one only decodes, to 16-bit PCM at the input's one
  // channel and 22050 Hz.
  ASSERT_TRUE(acmPlanConvert(AsWave(wav.Format), converter.PWaveFormat(), cqHigh, steps));
  ASSERT_EQ(steps.size(), 2u);
  ExpectFormat(AsWave(steps[0]), 1, 16, 1, 22050);

  const auto out = wavtest::AsSamples(Convert(converter, 4096));
  const auto decoded = SoxSamples();
  // The flush at the end delivers the resampler's tail: twice the frames, both sides alike.
  EXPECT_NEAR(out.size() / 2.0, 2.0 * decoded.size(), 2.0);
  double peak = 0;
  // Left and right must be equal, since both come from the single mono channel, and the peak must
  // match the sine's volume of 0.5.
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    ASSERT_EQ(out[i], out[i + 1]);
    peak = std::max(peak, std::abs(out[i]) / 32768.0);
  }
  EXPECT_NEAR(peak, 0.5, 0.01);
}

TEST(ACMConvertRoutines, SizingAndSuggestions) {
  const auto eight = PcmFormat(8, 1, 11025), sixteen = PcmFormat(16, 1, 11025);
  // Going from 8 to 16 bits doubles the size, so 1000 bytes become 2000; a 24-bit target gives -1.
  EXPECT_EQ(acmSizeOutputData(AsWave(eight), AsWave(sixteen), 1000), 2000);
  EXPECT_EQ(acmSizeOutputData(AsWave(eight), AsWave(PcmFormat(24, 1, 11025)), 1000), -1);
  EXPECT_FALSE(acmMustConvert(AsWave(eight), nullptr));
  EXPECT_TRUE(acmMustConvert(AsWave(eight), AsWave(sixteen)));

  PWaveFormatEx out = nullptr;
  // A 0 argument keeps the input's value: rate 0 gives 11025 Hz, and with channels 0 and the same
  // depth and rate the suggestion equals the input.
  acmSuggestPCMFormatEx(AsWave(eight), 16, 2, 0, out);
  ExpectFormat(out, 1, 16, 2, 11025);
  acmSuggestPCMFormatEx(AsWave(eight), 8, 0, 11025, out);
  EXPECT_EQ(std::memcmp(out, eight.data(), sizeof(TWaveFormatEx)), 0);

  std::vector<uint8_t> alaw = PcmFormat(8, 2, 8000);
  reinterpret_cast<PWaveFormatEx>(alaw.data())->wFormatTag = 0x0006;
  // For a coded input the suggestion is 16-bit PCM with the input's channels and rate, here 2 and
  // 8000 Hz.
  acmSuggestPCMFormat(AsWave(alaw), out);
  ExpectFormat(out, 1, 16, 2, 8000);
  // A coded format decodes at its own rate only: that suggestion cannot be had.
  acmSuggestPCMFormatEx(AsWave(alaw), 0, 0, 44100, out);
  EXPECT_EQ(std::memcmp(out, alaw.data(), sizeof(TWaveFormatEx)), 0);
  GlobalFreeMem(out);
}

}  // namespace
