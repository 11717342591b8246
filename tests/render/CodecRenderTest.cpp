// Every format of a modern library through the whole chain: lossless files render to their
// source's samples, lossy ones to its length and level, whatever the file's name says; every
// real-world file of these kinds renders or is refused with the component's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/render/RenderRun.h"
#include "tests/support/WavTestFile.h"

using namespace rendertest;

namespace {

bool HaveEncoders() {
  return wavtest::Run("command -v sox >/dev/null && command -v flac >/dev/null && command -v oggenc >/dev/null && "
                      "command -v opusenc >/dev/null && command -v wavpack >/dev/null");
}

// Every start rises from silence over its first millisecond; from there on the samples are the file's.
constexpr size_t kRiseSamples = 45 * 2;

// A and B hold the same number of samples and agree past the rise.
bool SameAfterRise(const std::vector<int16_t>& A, const std::vector<int16_t>& B) {
  return A.size() == B.size() && A.size() >= kRiseSamples &&
         std::equal(A.begin() + kRiseSamples, A.end(), B.begin() + kRiseSamples);
}

class CodecRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveEncoders()) GTEST_SKIP() << "sox, flac, oggenc, opusenc and wavpack make the fixtures";
    Source = Dir.File("source.wav");
    // Not a whole number of milliseconds or codec frames.
    ASSERT_TRUE(wavtest::Run("sox -R -r 44100 -c 2 -n -b 16 " + Quote(Source) + " synth 66157s sine 440 sine 660 gain -3"));
    ASSERT_TRUE(wavtest::ReadWav(Source, SourceWav));
  }
  std::vector<int16_t> SourceSamples() const {
    std::vector<int16_t> s(SourceWav.Data.size() / 2);
    std::memcpy(s.data(), SourceWav.Data.data(), s.size() * 2);
    return s;
  }
  std::vector<int16_t> RenderSamples(const std::string& Input, int& Channels, int& Rate) {
    const std::string out = Dir.File("out.wav");
    const TRun run = Render("--no-eq " + Quote(Input) + " " + Quote(out), Dir.File(""));
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::vector<int16_t> samples;
    EXPECT_TRUE(RenderedSamples(out, samples, Channels, Rate));
    return samples;
  }
  wavtest::TTempDir Dir;
  std::string Source;
  wavtest::TTestWav SourceWav;
};

TEST_F(CodecRender, EachFormatRendersItsSource) {
  struct TCase {
    const char* Name;
    const char* Encode;  // SRC and DST stand for the quoted paths
    bool Lossless;
  };
  const TCase cases[] = {
      {"song.flac", "flac -s -f -o DST SRC", true},
      {"flac-named.mp3", "flac -s -f -o DST SRC", true},  // the content decides, not the name
      {"song.wv", "wavpack -q -y SRC -o DST", true},
      {"song.aiff", "sox SRC DST", true},
      {"big-endian.wav", "sox SRC -B DST", true},  // RIFX
      {"song.ogg", "oggenc -Q -o DST SRC", false},
      {"song.opus", "opusenc --quiet SRC DST", false},
  };
  const std::vector<int16_t> source = SourceSamples();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Dir.File(c.Name);
    std::string command = c.Encode;
    command.replace(command.find("SRC"), 3, Quote(Source));
    command.replace(command.find("DST"), 3, Quote(file));
    ASSERT_TRUE(wavtest::Run(command));
    const TRun info = Render("--info " + Quote(file), Dir.File(""));
    ASSERT_EQ(info.Status, 0) << info.Err;
    auto lines = InfoLines(info.Out);
    EXPECT_EQ(lines["type"], "codec");
    int channels = 0, rate = 0;
    const std::vector<int16_t> ours = RenderSamples(file, channels, rate);
    EXPECT_EQ(channels, 2);
    if (c.Lossless) {
      EXPECT_EQ(lines["length_samples"], "66157");
      EXPECT_EQ(rate, 44100);
      EXPECT_TRUE(SameAfterRise(ours, source));
      continue;
    }
    // Opus plays at 48 kHz: the same time, at its own rate.
    const double seconds = 66157.0 / 44100;
    EXPECT_NEAR(std::stod(lines["length_samples"]), seconds * rate, 1);
    EXPECT_NEAR(static_cast<double>(ours.size()) / 2, seconds * rate, 1);
    EXPECT_NEAR(Rms(ours) / Rms(source), 1.0, 0.05);
  }
}

// An RF64 file (the 64-bit sizes of broadcast WAVs) with the source's samples: its 32-bit size
// fields say "see the ds64 chunk".
TEST_F(CodecRender, Rf64RendersItsSamples) {
  const std::vector<uint8_t>& fmt = SourceWav.Format;
  const std::vector<uint8_t>& data = SourceWav.Data;
  std::string file = "RF64";
  const auto u32 = [&file](uint32_t V) { for (int i = 0; i < 4; ++i) file += static_cast<char>(V >> (8 * i)); };
  const auto u64 = [&u32](uint64_t V) { u32(static_cast<uint32_t>(V)); u32(static_cast<uint32_t>(V >> 32)); };
  u32(0xFFFFFFFF);
  file += "WAVEds64";
  u32(28);
  u64(4 + 36 + 8 + fmt.size() + 8 + data.size());
  u64(data.size());
  u64(data.size() / 4);
  u32(0);
  file += "fmt ";
  u32(static_cast<uint32_t>(fmt.size()));
  file.append(fmt.begin(), fmt.end());
  file += "data";
  u32(0xFFFFFFFF);
  file.append(data.begin(), data.end());
  const std::string path = Dir.File("broadcast.wav");
  std::ofstream(path, std::ios::binary) << file;
  int channels = 0, rate = 0;
  EXPECT_TRUE(SameAfterRise(RenderSamples(path, channels, rate), SourceSamples()));
}

TEST_F(CodecRender, StartsAtTheSampleAskedFor) {
  const std::string flac = Dir.File("song.flac");
  ASSERT_TRUE(wavtest::Run("flac -s -f -o " + Quote(flac) + " " + Quote(Source)));
  const std::string out = Dir.File("out.wav");
  const TRun run = Render("--no-eq --start 1000 " + Quote(flac) + " " + Quote(out), Dir.File(""));
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::vector<int16_t> ours;
  int channels = 0, rate = 0;
  ASSERT_TRUE(RenderedSamples(out, ours, channels, rate));
  const std::vector<int16_t> source = SourceSamples();
  EXPECT_TRUE(SameAfterRise(ours, std::vector<int16_t>(source.begin() + 44100 * 2, source.end())));
}

TEST(CodecRenderRealFiles, EveryFileRendersOrIsRefusedWithTheComponentsText) {
  const std::filesystem::path root = TARQ_TESTDATA_DIR;
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no test data folder at " << root;
  const std::vector<std::string> kinds = {".flac", ".ogg", ".oga", ".opus", ".spx", ".m4a", ".mp4",
                                          ".aac",  ".aif", ".aiff", ".wv",  ".ape", ".wma", ".asf"};
  wavtest::TTempDir dir;
  int rendered = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!entry.is_regular_file() || std::find(kinds.begin(), kinds.end(), extension) == kinds.end()) continue;
    SCOPED_TRACE(entry.path().string());
    const std::string out = dir.File("out.wav");
    const TRun run = Render(Quote(entry.path().string()) + " " + Quote(out), dir.File(""));
    ASSERT_NE(run.Status, -1) << "crashed or hung";
    if (run.Status == 0) {
      ++rendered;
      std::vector<int16_t> samples;
      int channels = 0, rate = 0;
      EXPECT_TRUE(RenderedSamples(out, samples, channels, rate));
      std::filesystem::remove(out);
    } else {
      EXPECT_NE(run.Err.find("This is not a valid Audiofile"), std::string::npos) << run.Err;
      EXPECT_FALSE(std::filesystem::exists(out));
    }
  }
  EXPECT_GT(rendered, 30);
}

}  // namespace
