// The codec file as a chain source: it delivers the decoder's samples whole, starts where it was
// placed, loops on request and refuses what it cannot decode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "sources/CodecFile.h"
#include "tests/support/PullBuffer.h"
#include "tests/support/WavTestFile.h"

namespace {

class CodecFileTest : public ::testing::Test {
 protected:
  // Builds a 10001-frame stereo 16-bit tone with sox, encodes it to FLAC and keeps the WAV's raw
  // data as the expected output, 4 bytes a frame, 40004 bytes in all. Without sox or flac every
  // test here is skipped.
  void SetUp() override {
    if (!wavtest::HaveSox() || !wavtest::Run("flac --version >/dev/null")) GTEST_SKIP() << "sox or flac missing";
    const std::string wav = Dir.File("tone.wav");
    ASSERT_TRUE(wavtest::Run("sox -R -r 44100 -c 2 -n -b 16 '" + wav + "' synth 10001s sine 440 sine 660"));
    Flac = Dir.File("tone.flac");
    ASSERT_TRUE(wavtest::Run("flac -s -f -o '" + Flac + "' '" + wav + "'"));
    wavtest::TTestWav source;
    ASSERT_TRUE(wavtest::ReadWav(wav, source));
    Source = source.Data;
  }
  // Everything the file delivers from its start, buffer by buffer, until it says no more.
  std::vector<uint8_t> PullAll(TMMCodecFile& File, uint32_t Bytes, size_t Limit = 1u << 24) {
    std::vector<uint8_t> all;
    for (;;) {
      const TPulled<uint8_t> pulled = PullBuffer<uint8_t>(File, Bytes);
      all.insert(all.end(), pulled.Data.begin(), pulled.Data.end());
      // Limit stops the loop after 16 MiB if the source never reports its end.
      if (!pulled.More || all.size() > Limit) return all;
    }
  }
  wavtest::TTempDir Dir;
  std::string Flac;
  std::vector<uint8_t> Source;
};

TEST_F(CodecFileTest, DeliversEverySampleWithTheFileFormat) {
  TMMCodecFile file;
  file.SetFileName(Flac);
  ASSERT_NE(file.PWaveFormat(), nullptr);
  EXPECT_EQ(file.PWaveFormat()->nSamplesPerSec, 44100u);
  EXPECT_EQ(file.PWaveFormat()->nChannels, 2);
  EXPECT_EQ(file.PWaveFormat()->wBitsPerSample, 16);
  EXPECT_EQ(file.LengthSamples(), 10001);
  file.Opened();
  file.Started();
  for (const uint32_t size : {4096u, 1000u}) {  // 1000 is no whole number of frames
    SCOPED_TRACE(size);
    // Each buffer size starts again from frame 0, so both passes compare the whole file.
    file.SetPositionSamples(0);
    EXPECT_EQ(PullAll(file, size), Source);
  }
}

TEST_F(CodecFileTest, StartsWhereItWasPlaced) {
  TMMCodecFile file;
  file.SetFileName(Flac);
  file.SetPositionSamples(7000);
  file.Opened();
  file.Started();
  const std::vector<uint8_t> rest = PullAll(file, 4096);
  // Placing the file at frame 7000 skips 7000 * 4 = 28000 bytes, and the position ends at the
  // frame count.
  EXPECT_EQ(rest, std::vector<uint8_t>(Source.begin() + 7000 * 4, Source.end()));
  EXPECT_EQ(file.PositionSamples(), 10001);
}

TEST_F(CodecFileTest, LoopsAsOftenAsTheHeaderAsks) {
  TMMCodecFile file;
  file.SetFileName(Flac);
  file.Opened();
  file.Started();
  PMMWaveHdr header = AllocWaveHeader(4096);
  // A loop count of 2 with one loop left gives the file twice in a row. The loop below runs until
  // BufferLoad stops reporting more.
  header->dwLooping = -1;
  header->dwLoopCount = 2;
  header->dwLoopsLeft = 1;
  std::vector<uint8_t> all;
  bool more = true;
  while (more) {
    // more is reset before each load so the loop ends unless the file sets it again.
    more = false;
    header->dwBufferLength = 4096;
    file.BufferLoad(header, more);
    all.insert(all.end(), header->lpData, header->lpData + header->dwBytesRecorded);
  }
  FreeWaveHeader(header);
  std::vector<uint8_t> twice = Source;
  twice.insert(twice.end(), Source.begin(), Source.end());
  EXPECT_EQ(all, twice);
}

TEST_F(CodecFileTest, RefusesANonAudioFileAndStaysEmpty) {
  const std::string text = Dir.File("song.flac");
  { std::ofstream(text) << "no audio here"; }
  TMMCodecFile file;
  file.SetFileName(Flac);
  // The failed load also drops the FLAC opened before it, leaving no format and no length.
  EXPECT_THROW(file.SetFileName(text), EMMAudioError);
  EXPECT_TRUE(file.Empty());
  EXPECT_EQ(file.PWaveFormat(), nullptr);
  EXPECT_EQ(file.LengthSamples(), 0);
}

}  // namespace
