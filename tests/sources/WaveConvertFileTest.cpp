// Converting a wave file into another PCM format.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "RiffImage.h"
#include "engine/Errors.h"
#include "sources/Wave.h"

namespace {

using Bytes = RiffImage::Bytes;
using R = RiffImage;

// One second of a 16-bit stereo sine: 440 Hz left, 880 Hz right.
Bytes StereoSine(uint32_t Rate) {
  Bytes data;
  for (uint32_t i = 0; i < Rate; ++i) {
    // Each frame holds left then right at amplitude 12000. Casting through int16_t stores negative
    // values as their two's-complement bytes.
    R::Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * i / Rate)))));
    R::Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 880 * i / Rate)))));
  }
  return R::Wave({R::Fmt(1, 2, Rate, 16), R::Chunk("data", data)});
}

// Reads the data as little-endian 16-bit values until a read returns nothing or no bytes are left.
// A trailing odd byte is dropped.
std::vector<int16_t> ReadAll16(TMMWave& Wave) {
  std::vector<int16_t> values;
  Wave.OpenFile();
  std::vector<uint8_t> buffer(4096);
  for (int32_t got; (got = Wave.ReadDataBytes(buffer.data(), 4096)) > 0;) {
    for (int32_t i = 0; i + 1 < got; i += 2) values.push_back(static_cast<int16_t>(buffer[i] | (buffer[i + 1] << 8)));
    if (Wave.BytesLeft() == 0) break;
  }
  Wave.CloseFile();
  return values;
}

// Returns the text of an EMMWaveError thrown by Action, or "(no error)" if nothing is thrown;
// other exceptions pass through.
std::string ErrorText(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const EMMWaveError& e) {
    return e.what();
  }
  return "(no error)";
}

class WaveConvertFileTest : public ::testing::Test {
 protected:
  std::string File(const std::string& Name, const Bytes& Data) {
    const std::string path = Dir.Path(Name);
    EXPECT_TRUE(R::WriteFile(path, Data));
    return path;
  }
  TempDir Dir;
};

TEST_F(WaveConvertFileTest, ChangesDepthChannelsAndRate) {
  TMMWave wave;
  wave.SetFileName(File("sine.wav", StereoSine(44100)));
  const std::vector<int16_t> original = ReadAll16(wave);

  TWaveFormatEx mono8{};
  pcmBuildWaveHeader(&mono8, 8, 1, 44100);
  wave.ConvertFile(Dir.Path("mono8.wav"), &mono8);
  TMMWave converted;
  converted.SetFileName(Dir.Path("mono8.wav"));
  ASSERT_NE(converted.PWaveFormat(), nullptr);
  EXPECT_EQ(converted.PWaveFormat()->wBitsPerSample, 8);
  EXPECT_EQ(converted.PWaveFormat()->nChannels, 1);
  // One second of 8-bit mono is 44100 one-byte frames.
  EXPECT_EQ(converted.DataSize(), 44100);
  // Each 8-bit sample is the mix of the two channels, within one 8-bit step.
  converted.OpenFile();
  std::vector<uint8_t> bytes(44100);
  ASSERT_EQ(converted.ReadDataBytes(bytes.data(), 44100), 44100);
  for (size_t i = 0; i < 44100; i += 97) {
    // The two 16-bit samples are averaged, divided by 256 and shifted by 128 into unsigned 8 bits.
    // Left 12000 and right 0 give 6000/256 + 128 ≈ 151.4.
    const double mix = (original[2 * i] + original[2 * i + 1]) / 2.0 / 256.0 + 128.0;
    EXPECT_NEAR(bytes[i], mix, 1.01) << i;
  }

  TWaveFormatEx half{};
  pcmBuildWaveHeader(&half, 16, 2, 22050);
  wave.ConvertFile(Dir.Path("half.wav"), &half);
  TMMWave resampled;
  resampled.SetFileName(Dir.Path("half.wav"));
  EXPECT_EQ(resampled.PWaveFormat()->nSamplesPerSec, 22050u);
  // The whole second arrives, the converter's tail included.
  EXPECT_NEAR(resampled.DataSize(), 22050, 2);  // in samples
  const std::vector<int16_t> values = ReadAll16(resampled);
  // Sample 1000 lies at 1000/22050 s: compare with the sine there.
  EXPECT_NEAR(values[2000], 12000 * std::sin(2 * M_PI * 440 * 1000.0 / 22050), 120);
}

TEST_F(WaveConvertFileTest, RefusesNonPcmAndReportsAbort) {
  TMMWave wave;
  wave.SetFileName(File("sine.wav", StereoSine(8000)));
  // A format whose tag is not PCM, written field by field in TWaveFormatEx order.
  TWaveFormatEx adpcm{0x11, 1, 8000, 4055, 256, 4, 2};
  EXPECT_EQ(ErrorText([&] { wave.ConvertFile(Dir.Path("x.wav"), &adpcm); }),
            "This wave file is not valid for conversion");
  TWaveFormatEx mono{};
  pcmBuildWaveHeader(&mono, 16, 1, 8000);
  const std::string target = File("keep.wav", Bytes{'o', 'l', 'd'});
  // Aborting at the first progress call must leave the existing target file with its old bytes.
  wave.OnProgress = [](TMMWave*, int32_t, int32_t, bool& Abort) { Abort = true; };
  EXPECT_EQ(ErrorText([&] { wave.ConvertFile(target, &mono); }), "Conversion aborted");
  EXPECT_EQ(R::ReadFile(target), (Bytes{'o', 'l', 'd'}));
  // Only sine.wav and keep.wav may remain in the directory.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Dir.Root())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u) << "no temporary file is left behind";
  wave.OnProgress = nullptr;
  // A target inside a missing directory cannot be written, which gives a third message.
  EXPECT_EQ(ErrorText([&] { wave.ConvertFile(Dir.Path("no/such/dir.wav"), &mono); }), "Unable to convert wave file");
}

}  // namespace
