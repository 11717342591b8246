// The ADPCM stage: the headerless DVI/IMA stream decoders against sequences worked out by
// hand, Microsoft ADPCM against sox, and the stage's routing and state across buffers.
#include <gtest/gtest.h>

#include <random>

#include "engine/Errors.h"
#include "sources/ADPCMConverter.h"
#include "sources/WaveFile.h"
#include "tests/sources/ConverterTestChain.h"
#include "tests/sources/RiffImage.h"
#include "tests/support/WavTestFile.h"

namespace {

using TStreamDecoder = int32_t (*)(const uint8_t*, int32_t, int16_t*, TADPCMState&);

// Both channels start from the same predictor and step index, so the mono cases only need slot 0.
TADPCMState State(int32_t Predictor, int16_t Index) { return TADPCMState{{Predictor, Predictor}, {Index, Index}}; }

// A reader on a file and the stage behind it, opened and started.
struct TStageChain {
  // Only configures the chain. Nothing is opened until PlayAll, so format queries made before that
  // come from the file's header alone.
  explicit TStageChain(const std::string& Name, TMMBits Bits = b16Bit) {
    Reader.Wave()->SetFileName(Name);
    Stage.SetBitLength(Bits);
    Stage.SetInput(&Reader);
    Reader.SetBufferSize(4096);
    Stage.SetBufferSize(4096);
  }
  std::vector<uint8_t> PlayAll(uint32_t Buffer) {
    // Opens the reader before the stage and starts them in the same order.
    Reader.Opened();
    Stage.Opened();
    Reader.Started();
    Stage.Started();
    return PullAll(Stage, Buffer);
  }
  TMMWaveFile Reader;
  TMMADPCMConverter Stage;
};

}  // namespace

TEST(ADPCMStreams, DecodeSequencesWorkedOutByHand) {
  const struct {
    const char* Name;
    TStreamDecoder Decode;
    TADPCMState In;
    std::vector<uint8_t> Bytes;
    std::vector<int16_t> Samples;
    int32_t LeftPredictor;
    int16_t LeftIndex;
  } cases[] = {
      // 7 at step 7: 15*7/8 -> 13, index 8; 0 at step 16 -> 2; 0 at 14 -> 1; -0 at 13 -> -1.
      {"DVI mono", WMDVITOPCM, State(0, 0), {0x70, 0x08}, {13, 15, 16, 15}, 15, 5},
      {"DVI stays at index 0", WMDVITOPCM, State(0, 0), {0x00}, {0, 0}, 0, 0},
      // The first row is where IMA and DVI differ: magnitude 4 at step 7 is 8 against 7.
      {"DVI magnitude 4", WMDVITOPCM, State(0, 0), {0x4C}, {7, -3}, -3, 4},
      {"IMA magnitude 4", WMIMATOPCM, State(0, 0), {0x4C}, {8, -2}, -2, 4},
      {"IMA smallest steps", WMIMATOPCM, State(0, 0), {0x70, 0x08}, {13, 15, 16, 15}, 15, 5},
      // Largest step: the difference is capped at 32767; DVI saturates, IMA wraps in 16 bits.
      {"DVI saturates up", WMDVITOPCM, State(32760, 88), {0x70}, {32767, 32767}, 32767, 87},
      {"IMA wraps up", WMIMATOPCM, State(32760, 88), {0x70}, {-9, 4086}, 4086, 87},
      {"DVI saturates down", WMDVITOPCM, State(-32760, 88), {0xF0}, {-32768, -28673}, -28673, 87},
      {"IMA wraps down", WMIMATOPCM, State(-32760, 88), {0xF0}, {9, 4104}, 4104, 87},
      // Stereo: left in the high nibble, right in the low one, each with its own state.
      {"DVI stereo", WSDVITOPCM, State(0, 0), {0x7C, 0x00}, {13, -7, 15, -6}, 15, 7},
      {"IMA stereo", WSIMATOPCM, State(0, 0), {0x7C, 0x00}, {13, -8, 15, -7}, 15, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TADPCMState state = c.In;
    // Each byte holds two 4-bit codes, so a byte yields two samples, whether from one channel or
    // one for each.
    std::vector<int16_t> out(c.Bytes.size() * 2);
    // The decoder returns the number of samples it wrote, which must be two per input byte.
    ASSERT_EQ(c.Decode(c.Bytes.data(), static_cast<int32_t>(c.Bytes.size()), out.data(), state),
              static_cast<int32_t>(out.size()));
    EXPECT_EQ(out, c.Samples);
    // Only the left slot is compared. In the stereo cases the right channel's state shows in its
    // samples.
    EXPECT_EQ(state.Predictor[0], c.LeftPredictor);
    EXPECT_EQ(state.StepIndex[0], c.LeftIndex);
  }
}

// Pins the differences for step indexes 0 and 1 across all eight magnitudes.
TEST(ADPCMStreams, ImaDifferenceTableKeepsItsFirstRows) {
  const int32_t row0[8] = {0, 2, 4, 6, 8, 10, 12, 13};
  const int32_t row1[8] = {1, 3, 5, 7, 9, 11, 13, 15};
  for (int32_t n = 0; n < 8; ++n) {
    EXPECT_EQ(ImaStreamDifference(0, n), row0[n]);
    EXPECT_EQ(ImaStreamDifference(1, n), row1[n]);
  }
}

TEST(ADPCMStage, MicrosoftADPCMFromSoxDecodesToSoxSamples) {
  // sox both writes the Microsoft ADPCM file and decodes the reference samples, so without it the
  // test cannot run.
  if (!wavtest::HaveSox()) GTEST_SKIP() << "sox is needed to make Microsoft ADPCM files";
  wavtest::TTempDir dir;
  for (const char* channels : {"1", "2"}) {
    SCOPED_TRACE(channels);
    const std::string name = dir.File(std::string("ms") + channels + ".wav");
    // An odd length, so the last block is short.
    ASSERT_TRUE(wavtest::Run("sox -n -r 22050 -c " + std::string(channels) + " -e ms-adpcm '" + name +
                             "' synth 0.7731 sine 300 sine 2500 gain -2"));
    std::vector<int16_t> reference;
    ASSERT_TRUE(wavtest::SoxDecode16(name, reference));
    TStageChain chain(name);
    // Before anything is opened, the stage already reports PCM as the format it hands on.
    EXPECT_EQ(chain.Stage.PWaveFormat()->wFormatTag, WAVE_FORMAT_PCM);
    const std::vector<int16_t> decoded = wavtest::AsSamples(chain.PlayAll(1000));
    ASSERT_EQ(decoded.size(), reference.size());
    // EXPECT_TRUE on == keeps a failure from printing two long sample vectors.
    EXPECT_TRUE(decoded == reference);
  }
}

TEST(ADPCMStage, StreamStateRunsOnAcrossPulledBuffers) {
  wavtest::TTempDir dir;
  // A fixed seed keeps the data the same on every run. Any byte is a valid pair of 4-bit codes.
  std::mt19937 random(7);
  RiffImage::Bytes data(10010);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  // Each tag and channel count is paired with the stream decoder whose output the stage must
  // match.
  const struct {
    uint16_t Tag;
    uint16_t Channels;
    TStreamDecoder Decode;
  } cases[] = {{0x0033, 1, WMDVITOPCM}, {0x0206, 2, WSDVITOPCM}, {0x0003, 1, WMIMATOPCM}, {0x0003, 2, WSIMATOPCM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.Tag << ", " << c.Channels << " channels");
    const std::string name = dir.File("stream.wav");
    ASSERT_TRUE(RiffImage::WriteFile(
        name, RiffImage::Wave({RiffImage::Fmt(c.Tag, c.Channels, 16000, 4, c.Channels), RiffImage::Chunk("data", data)})));
    TStageChain chain(name);
    ASSERT_NE(chain.Stage.PWaveFormat(), nullptr);
    EXPECT_EQ(chain.Stage.PWaveFormat()->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(chain.Stage.PWaveFormat()->nChannels, c.Channels);
    EXPECT_EQ(chain.Stage.PWaveFormat()->nSamplesPerSec, 16000u);
    // The reference decodes all the data in one call from a zeroed state, two samples per byte.
    std::vector<int16_t> whole(data.size() * 2);
    TADPCMState state{};
    c.Decode(data.data(), static_cast<int32_t>(data.size()), whole.data(), state);
    // 333-byte pulls split the output at odd places. A predictor or step index lost between pulls
    // would make the samples drift from the one-call reference.
    const std::vector<int16_t> pulled = wavtest::AsSamples(chain.PlayAll(333));
    ASSERT_EQ(pulled.size(), whole.size());
    EXPECT_TRUE(pulled == whole);
  }
}

TEST(ADPCMStage, EightBitOutputAndFloatLeftToTheConverter) {
  wavtest::TTempDir dir;
  const std::string dvi = dir.File("dvi.wav");
  const RiffImage::Bytes data = {0x77, 0x77, 0x77, 0x77};
  ASSERT_TRUE(RiffImage::WriteFile(
      dvi, RiffImage::Wave({RiffImage::Fmt(0x0033, 1, 8000, 4, 1), RiffImage::Chunk("data", data)})));
  TStageChain eight(dvi, b8Bit);
  EXPECT_EQ(eight.Stage.PWaveFormat()->wBitsPerSample, 8);
  std::vector<int16_t> wide(8);
  TADPCMState state{};
  WMDVITOPCM(data.data(), 4, wide.data(), state);
  std::vector<uint8_t> expected;
  // 8-bit output keeps the high byte and moves it to unsigned. For example, -3 >> 8 is -1, which
  // gives 127.
  for (int16_t s : wide) expected.push_back(static_cast<uint8_t>((s >> 8) + 128));
  EXPECT_EQ(eight.PlayAll(100), expected);

  // Tag 3 with 32-bit samples is IEEE float, not the 4-bit ADPCM sharing the tag.
  const std::string floats = dir.File("float.wav");
  ASSERT_TRUE(RiffImage::WriteFile(
      floats, RiffImage::Wave({RiffImage::Fmt(0x0003, 1, 8000, 32), RiffImage::Chunk("data", RiffImage::Bytes(64, 0))})));
  TStageChain passing(floats);
  // With 32-bit samples the stage does not convert, and the format and bytes pass through as they
  // are.
  EXPECT_FALSE(passing.Stage.CanConvert());
  EXPECT_EQ(passing.Stage.PWaveFormat()->wFormatTag, 0x0003);
  EXPECT_EQ(passing.Stage.PWaveFormat()->wBitsPerSample, 32);
  EXPECT_EQ(passing.PlayAll(100).size(), 64u) << "the bytes pass unchanged";
}

TEST(ADPCMStage, AFormatItCannotDecodeIsRefusedWhenOpened) {
  wavtest::TTempDir dir;
  const std::string name = dir.File("three.wav");
  ASSERT_TRUE(RiffImage::WriteFile(
      name, RiffImage::Wave({RiffImage::Fmt(0x0033, 3, 8000, 4, 3), RiffImage::Chunk("data", RiffImage::Bytes(30, 1))})));
  TStageChain chain(name);
  // Three channels match neither stream decoder, so CanConvert is false before opening.
  EXPECT_FALSE(chain.Stage.CanConvert());
  chain.Reader.Opened();
  try {
    // Unlike the float case, the refusal comes as an exception from Opened, after the reader is
    // open.
    chain.Stage.Opened();
    ADD_FAILURE() << "three channels were taken";
  } catch (const EMMADPCMError& e) {
    EXPECT_STREQ(e.what(), "Unable to convert to destination format");
  }
}
