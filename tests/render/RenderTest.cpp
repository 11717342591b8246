// tarq-render end to end: formats against the reference decoders, --info, the options, the
// error paths, the real-world files, and CD tracks from a disc image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tests/render/RenderRun.h"
#include "tests/support/DiscImage.h"
#include "tests/support/WavTestFile.h"

using namespace rendertest;

namespace {

bool HaveTools() { return std::system("command -v sox >/dev/null && command -v lame >/dev/null && command -v mpg123 >/dev/null") == 0; }

// No file named like the target or a temporary is left in the folder.
bool NothingLeft(const std::string& Folder, const std::string& Target) {
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(Target, 0) == 0 || name.rfind(".tarq-render-", 0) == 0) return false;
  }
  return true;
}

double Rms(const std::vector<int16_t>& S) {
  double sum = 0;
  for (int16_t v : S) sum += static_cast<double>(v) * v;
  return S.empty() ? 0 : std::sqrt(sum / static_cast<double>(S.size()));
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "sox, lame and mpg123 are needed for the fixtures and references";
  }
  std::string Make(const std::string& Name, const std::string& SoxOptions, double Seconds = 1.3) {
    const std::string path = Dir.File(Name);
    EXPECT_TRUE(wavtest::Run("sox -n -r 44100 " + SoxOptions + " " + Quote(path) + " synth " + std::to_string(Seconds) +
                             " sine 440 sine 660 gain -3"));
    return path;
  }
  // Renders Input and returns its samples; fails the test when that does not work.
  std::vector<int16_t> RenderSamples(const std::string& Options, const std::string& Input, int& Channels, int& Rate) {
    const std::string out = Dir.File("out.wav");
    const TRun run = Render(Options + " " + Quote(Input) + " " + Quote(out), Dir.File(""));
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::vector<int16_t> samples;
    EXPECT_TRUE(RenderedSamples(out, samples, Channels, Rate));
    std::filesystem::remove(out);
    return samples;
  }
  wavtest::TTempDir Dir;
};

}  // namespace

TEST_F(RenderTest, FormatsRenderToTheReferenceDecodeApartFromTheEdgeMilliseconds) {
  const struct {
    const char* Name;
    const char* Sox;
    const char* Lame;  // nullptr: a WAV decoded by sox
    const char* Format;
    int Channels;
  } cases[] = {
      {"u8-mono.wav", "-c 1 -b 8 -e unsigned", nullptr, "44.100 kHz, 8 Bit, Mono", 1},
      {"s16-stereo.wav", "-c 2 -b 16", nullptr, "44.100 kHz, 16 Bit, Stereo", 2},
      {"s24-stereo.wav", "-c 2 -b 24", nullptr, "44.100 kHz, 24 Bit, Stereo", 2},
      {"alaw.wav", "-c 1 -e a-law", nullptr, "44.100 kHz, 8 Bit, Mono", 1},
      {"ima.wav", "-c 2 -e ima-adpcm", nullptr, "44.100 kHz, 4 Bit, Stereo", 2},
      {"msadpcm.wav", "-c 1 -e ms-adpcm", nullptr, "44.100 kHz, 4 Bit, Mono", 1},
      {"cbr.mp3", "-c 2 -b 16", "-b 128", "44.100 kHz, 16 Bit, Stereo", 2},
      {"vbr.mp3", "-c 2 -b 16", "-V 4", "44.100 kHz, 16 Bit, Stereo", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string input = Make(c.Lame ? std::string(c.Name) + ".wav" : c.Name, c.Sox);
    std::vector<int16_t> reference;
    if (c.Lame != nullptr) {
      const std::string mp3 = Dir.File(c.Name);
      ASSERT_TRUE(wavtest::Run("lame --quiet " + std::string(c.Lame) + " " + Quote(input) + " " + Quote(mp3)));
      input = mp3;
      ASSERT_TRUE(Mpg123Decode(input, reference));
    } else {
      ASSERT_TRUE(wavtest::SoxDecode16(input, reference));
    }
    int channels = 0, rate = 0;
    const std::vector<int16_t> ours = RenderSamples("--no-eq", input, channels, rate);
    EXPECT_EQ(channels, c.Channels);
    EXPECT_EQ(rate, 44100);
    // The rise at the start takes a millisecond; the fall at the end starts a millisecond
    // before the length in whole milliseconds, so up to two before the end. A trailing filler
    // of silence may follow.
    const size_t head = 45 * static_cast<size_t>(c.Channels);
    const size_t tail = 89 * static_cast<size_t>(c.Channels);
    ASSERT_GE(ours.size(), reference.size());
    ASSERT_LE(ours.size(), reference.size() + 4);
    EXPECT_TRUE(std::all_of(ours.begin() + static_cast<long>(reference.size()), ours.end(), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::equal(ours.begin() + static_cast<long>(head), ours.begin() + static_cast<long>(reference.size() - tail),
                           reference.begin() + static_cast<long>(head)));

    const TRun info = Render("--info " + Quote(input), Dir.File(""));
    ASSERT_EQ(info.Status, 0) << info.Err;
    auto lines = InfoLines(info.Out);
    EXPECT_EQ(lines["type"], c.Lame ? "mpeg" : "wave");
    EXPECT_EQ(lines["format"], c.Format);
    EXPECT_EQ(lines["sample_rate"], "44100");
    EXPECT_EQ(lines["channels"], std::to_string(c.Channels));
    EXPECT_EQ(lines["layer"], c.Lame ? "3" : "0");
    EXPECT_EQ(lines["bit_rate"], c.Lame && std::string(c.Lame) == "-b 128" ? "128" : "0");
    const double referenceMs = 1000.0 * static_cast<double>(reference.size()) / c.Channels / 44100.0;
    // ADPCM files end in a whole block, which may hold more than the file's sample count.
    EXPECT_NEAR(std::stod(lines["length_ms"]), referenceMs, std::string(c.Sox).find("adpcm") != std::string::npos ? 25 : 1);
    EXPECT_EQ(lines.count("mode"), 1u);
  }
}

TEST_F(RenderTest, OptionsShapeTheOutput) {
  const std::string input = Make("tone.wav", "-c 2 -b 16", 2.0);
  std::vector<int16_t> source;
  ASSERT_TRUE(wavtest::SoxDecode16(input, source));
  int channels = 0, rate = 0;
  const size_t frame1000 = 44100 * 2;

  const std::vector<int16_t> half = RenderSamples("--no-eq --volume 8192", input, channels, rate);
  ASSERT_EQ(half.size(), source.size());
  for (size_t i = 200; i < frame1000; i += 97) ASSERT_NEAR(half[i], source[i] / 2, 1) << i;

  const std::vector<int16_t> right = RenderSamples("--no-eq --balance 16384", input, channels, rate);
  ASSERT_EQ(right.size(), source.size());
  for (size_t i = 200; i < frame1000; i += 2) {
    ASSERT_EQ(right[i], 0) << "left sample " << i;
    ASSERT_EQ(right[i + 1], source[i + 1]) << "right sample " << i;
  }

  // 500 ms from 1 s on: 22050 frames that start 44100 frames in.
  const std::vector<int16_t> cut = RenderSamples("--no-eq --start 1000 --length 500", input, channels, rate);
  // The play length ends with the reader still holding data: the silent filler follows.
  ASSERT_GE(cut.size(), 22050u * 2);
  ASSERT_LE(cut.size(), 22050u * 2 + 4);
  EXPECT_EQ(cut[0], 0) << "the start rises from silence";
  EXPECT_TRUE(std::equal(cut.begin() + 100, cut.begin() + 22050 * 2 - 100, source.begin() + frame1000 + 100));

  // A ';' in the name is no device-list separator for the output.
  const std::string odd = Dir.File("semi;colon.wav");
  ASSERT_EQ(Render("--no-eq " + Quote(input) + " " + Quote(odd), Dir.File("")).Status, 0);
  std::vector<int16_t> oddSamples;
  EXPECT_TRUE(RenderedSamples(odd, oddSamples, channels, rate));
  EXPECT_EQ(oddSamples.size(), source.size());

  // The player's defaults run the equalizer flat; raised bands make the sound louder.
  const std::vector<int16_t> flat = RenderSamples("", input, channels, rate);
  const std::vector<int16_t> raised = RenderSamples("--eq 6,6,6,6,6,6,6", input, channels, rate);
  EXPECT_EQ(flat.size(), source.size());
  EXPECT_NEAR(Rms(flat) / Rms(source), 1.0, 0.02);
  EXPECT_GT(Rms(raised) / Rms(flat), 1.4);
}

// Only without the equalizer: it silences what a last, short buffer brings, so with it the end
// of a render depends on the buffer size.
TEST_F(RenderTest, WithoutTheEqualizerTheOutputsBufferSizeChangesNoSample) {
  const std::string wav = Make("mono8.wav", "-c 1 -b 8 -e unsigned", 1.0);
  const std::string mp3 = Dir.File("song.mp3");
  ASSERT_TRUE(wavtest::Run("lame --quiet -V 5 " + Quote(Make("song.wav", "-c 2 -b 16", 1.5)) + " " + Quote(mp3)));
  const struct {
    std::string Options;
    std::string Input;
  } cases[] = {{"--no-eq", mp3}, {"--no-eq --volume 20000 --balance 3000", mp3},
               {"--no-eq --start 130 --length 411 --volume 9000", wav}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Options + " " + c.Input);
    std::string first;
    for (const char* size : {"1024", "4096", "65536"}) {
      const std::string out = Dir.File(std::string("b") + size + ".wav");
      ASSERT_EQ(Render(c.Options + " --buffer-size " + size + " " + Quote(c.Input) + " " + Quote(out), Dir.File("")).Status, 0);
      const std::string bytes = Slurp(out);
      ASSERT_GT(bytes.size(), 30000u);
      if (first.empty()) first = bytes;
      EXPECT_TRUE(bytes == first) << "buffer size " << size;
    }
  }
}

TEST_F(RenderTest, BadInputFailsWithTheComponentsTextAndLeavesNoFile) {
  const std::string text = Dir.File("notes.mp3");
  ASSERT_TRUE(wavtest::Run("echo 'just some words, nothing to hear' > " + Quote(text)));
  const std::string odd = Dir.File("unknown-tag.wav");
  ASSERT_TRUE(wavtest::Run("sox -n -r 8000 -c 1 -b 16 " + Quote(odd) + " synth 0.2 sine 300"));
  // Turn the format tag into one nobody decodes.
  ASSERT_TRUE(wavtest::Run("printf '\\x34\\x12' | dd of=" + Quote(odd) + " bs=1 seek=20 conv=notrunc status=none"));
  const std::string good = Make("good.wav", "-c 1 -b 16", 0.2);
  const struct {
    std::string Args;
    std::string Text;
  } cases[] = {
      {Quote(text) + " " + Quote(Dir.File("target.wav")), "This is not a valid Audiofile"},
      {Quote(Dir.File("absent.wav")) + " " + Quote(Dir.File("target.wav")), "Error reading wave file"},
      {Quote(odd) + " " + Quote(Dir.File("target.wav")), "Unable to convert to destination format"},
      {"--info " + Quote(text), "This is not a valid Audiofile"},
      {"--volume 40000 " + Quote(good) + " " + Quote(Dir.File("target.wav")), "invalid value for --volume"},
      {"--eq 1,2,3 " + Quote(good) + " " + Quote(Dir.File("target.wav")), "invalid value for --eq"},
      {Quote(good), "wrong number of file names"},
      {Quote(good) + " /nonexistent-folder/target.wav", "cannot create the output file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Render(c.Args, Dir.File(""));
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find(c.Text), std::string::npos) << run.Err;
    EXPECT_TRUE(run.Out.empty());
    EXPECT_TRUE(NothingLeft(Dir.File(""), "target.wav"));
  }
  // A failed render leaves an existing target as it was.
  const std::string keep = Dir.File("keep.wav");
  ASSERT_TRUE(wavtest::Run("cp " + Quote(good) + " " + Quote(keep)));
  const std::string before = Slurp(keep);
  EXPECT_EQ(Render(Quote(text) + " " + Quote(keep), Dir.File("")).Status, 1);
  EXPECT_EQ(Slurp(keep), before);
}

TEST_F(RenderTest, EveryRealWorldFileRendersOrIsRefusedCleanly) {
  const std::filesystem::path root = TARQ_TESTDATA_DIR;
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no test data folder at " << root;
  int rendered = 0, refused = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    const std::string out = Dir.File("real.wav");
    const TRun run = Render("--no-eq " + Quote(entry.path().string()) + " " + Quote(out), Dir.File(""));
    ASSERT_TRUE(run.Status == 0 || run.Status == 1) << "crashed or hung: " << run.Err;
    // A sanitizer build reports its findings with status 1 as well.
    ASSERT_EQ(run.Err.find("Sanitizer"), std::string::npos) << run.Err;
    ASSERT_EQ(run.Err.find("runtime error"), std::string::npos) << run.Err;
    if (run.Status == 0) {
      std::vector<int16_t> samples;
      int channels = 0, rate = 0;
      EXPECT_TRUE(RenderedSamples(out, samples, channels, rate));
      ++rendered;
    } else {
      EXPECT_NE(run.Err.find("tarq-render: "), std::string::npos);
      EXPECT_FALSE(std::filesystem::exists(out));
      ++refused;
    }
    std::filesystem::remove(out);
  }
  EXPECT_GT(rendered, 100);
  std::printf("%d files rendered, %d refused\n", rendered, refused);
}

TEST_F(RenderTest, CdTracksRenderToExactlyTheirSamples) {
  testdisc::TDisc disc;
  testdisc::TScopedEnv home("TARQ_PLAYER_HOME", "/nonexistent-tarq-home");
  const std::string out = (disc.Folder / "track.wav").string();
  TRun run = Render("--no-eq --cd " + Quote(disc.Cue) + " --track 2 " + Quote(out), Dir.File(""));
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::vector<int16_t> samples;
  int channels = 0, rate = 0;
  ASSERT_TRUE(RenderedSamples(out, samples, channels, rate));
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 44100);
  EXPECT_TRUE(samples == disc.Track2) << samples.size() << " samples against " << disc.Track2.size();

  // A cut in whole CD frames: 200 ms from 100 ms on is 15 frames from frame 7.
  run = Render("--no-eq --start 100 --length 200 --cd " + Quote(disc.Cue) + " --track 1 " + Quote(out), Dir.File(""));
  ASSERT_EQ(run.Status, 0) << run.Err;
  ASSERT_TRUE(RenderedSamples(out, samples, channels, rate));
  const auto from = disc.Track1.begin() + 7 * testdisc::kSamplesPerFrame * 2;
  EXPECT_TRUE(samples == std::vector<int16_t>(from, from + 15 * testdisc::kSamplesPerFrame * 2));

  for (const char* track : {"3", "9"}) {
    SCOPED_TRACE(track);
    std::filesystem::remove(out);
    run = Render("--cd " + Quote(disc.Cue) + " --track " + track + " " + Quote(out), Dir.File(""));
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("track " + std::string(track)), std::string::npos) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}
