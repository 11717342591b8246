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

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "sox, lame and mpg123 are needed for the fixtures and references";
  }
  // Length is sox's: seconds, or samples with an "s" after them.
  std::string Make(const std::string& Name, const std::string& SoxOptions, double Seconds = 1.3) {
    return MakeOfLength(Name, 44100, SoxOptions, std::to_string(Seconds));
  }
  std::string MakeOfLength(const std::string& Name, int Rate, const std::string& SoxOptions, const std::string& Length) {
    const std::string path = Dir.File(Name);
    const std::string rate = "-r " + std::to_string(Rate) + " ";
    EXPECT_TRUE(wavtest::Run("sox " + rate + "-n " + rate + SoxOptions + " " + Quote(path) + " synth " + Length +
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

TEST_F(RenderTest, FormatsRenderToTheReferenceDecodeAfterTheRiseAtTheStart) {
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
    // The rise at the start takes a millisecond; then every sample to the last. A trailing
    // filler of silence may follow.
    const size_t head = 45 * static_cast<size_t>(c.Channels);
    ASSERT_GE(ours.size(), reference.size());
    ASSERT_LE(ours.size(), reference.size() + 4);
    EXPECT_TRUE(std::all_of(ours.begin() + static_cast<long>(reference.size()), ours.end(), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::equal(ours.begin() + static_cast<long>(head), ours.begin() + static_cast<long>(reference.size()),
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

  // The player's defaults run the equalizer flat; raised bands make the sound louder. The
  // equalizer's 32 frames of delay follow the song's end.
  const std::vector<int16_t> flat = RenderSamples("", input, channels, rate);
  const std::vector<int16_t> raised = RenderSamples("--eq 6,6,6,6,6,6,6", input, channels, rate);
  EXPECT_EQ(flat.size(), source.size() + 32 * 2);
  EXPECT_NEAR(Rms(flat) / Rms(source), 1.0, 0.02);
  EXPECT_GT(Rms(raised) / Rms(flat), 1.4);
}

// With the equalizer too: a last buffer shorter than its block is filtered like the others.
TEST_F(RenderTest, TheOutputsBufferSizeChangesNoSample) {
  const std::string wav = Make("mono8.wav", "-c 1 -b 8 -e unsigned", 1.0);
  const std::string mp3 = Dir.File("song.mp3");
  ASSERT_TRUE(wavtest::Run("lame --quiet -V 5 " + Quote(Make("song.wav", "-c 2 -b 16", 1.5)) + " " + Quote(mp3)));
  const struct {
    std::string Options;
    std::string Input;
  } cases[] = {{"--no-eq", mp3}, {"--no-eq --volume 20000 --balance 3000", mp3},
               {"--no-eq --start 130 --length 411 --volume 9000", wav}, {"", mp3}, {"--eq 9,0,-3,0,6,0,-12", wav}};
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

// Lengths that are no whole number of milliseconds, at both rates the player meets most:
// without the equalizer the render is the source to its last sample; with the flat equalizer
// it is the source through the flat gain, delayed by the filter's N/4 = 32 frames, to its last
// sample, which the filter's tail brings out after the end.
TEST_F(RenderTest, WavesRenderToTheirSourceToTheLastSample) {
  const double flatGain = std::pow(10.0, 6.0 / 20) / 2;
  const int delay = 32;
  const struct {
    const char* Sox;
    int Channels;
  } formats[] = {{"-c 2 -b 16", 2}, {"-c 1 -b 8 -e unsigned", 1}};
  for (const int rate : {22050, 44100}) {
    for (const auto& f : formats) {
      SCOPED_TRACE(testing::Message() << rate << " Hz " << f.Sox);
      const int frames = rate + rate / 7 + 11;  // no whole number of milliseconds
      const std::string input = MakeOfLength("odd.wav", rate, f.Sox, std::to_string(frames) + "s");
      std::vector<int16_t> source;
      ASSERT_TRUE(wavtest::SoxDecode16(input, source));
      ASSERT_EQ(source.size(), static_cast<size_t>(frames) * f.Channels);
      const TRun info = Render("--info " + Quote(input), Dir.File(""));
      EXPECT_EQ(InfoLines(info.Out)["length_samples"], std::to_string(frames));
      const size_t head = static_cast<size_t>(rate / 1000 + 1) * f.Channels;
      int channels = 0, outRate = 0;

      const std::vector<int16_t> plain = RenderSamples("--no-eq", input, channels, outRate);
      EXPECT_EQ(outRate, rate);
      ASSERT_GE(plain.size(), source.size());
      ASSERT_LE(plain.size(), source.size() + 4);
      EXPECT_TRUE(std::equal(plain.begin() + static_cast<long>(head), plain.begin() + static_cast<long>(source.size()),
                             source.begin() + static_cast<long>(head)));

      const std::vector<int16_t> flat = RenderSamples("", input, channels, outRate);
      ASSERT_GE(flat.size(), source.size() + delay * f.Channels);
      ASSERT_LE(flat.size(), source.size() + delay * f.Channels + 4);
      int worst = 0;
      for (size_t i = head + delay * f.Channels; i < flat.size(); ++i) {
        const size_t from = i - delay * f.Channels;
        const int want = from < source.size() ? static_cast<int>(std::trunc(source[from] * flatGain)) : 0;
        worst = std::max(worst, std::abs(flat[i] - want));
      }
      EXPECT_LE(worst, 1);
    }
  }
}

// A VBR file without a VBR header, as `lame -t` writes it: the length comes from its frames,
// the render plays all of them, and its last second sounds as the source does.
TEST_F(RenderTest, HeaderlessVbrFileRendersItsWholeLength) {
  const std::string wav = Dir.File("sweep.wav");
  ASSERT_TRUE(wavtest::Run("sox -n -r 44100 -c 2 -b 16 " + Quote(wav) + " synth 30 sine 100-8000 gain -6"));
  const std::string mp3 = Dir.File("sweep.mp3");
  ASSERT_TRUE(wavtest::Run("lame --quiet -V 2 -t " + Quote(wav) + " " + Quote(mp3)));
  std::vector<int16_t> decoded;
  ASSERT_TRUE(Mpg123Decode(mp3, decoded));
  const int64_t decodedFrames = static_cast<int64_t>(decoded.size()) / 2;

  const TRun info = Render("--info " + Quote(mp3), Dir.File(""));
  ASSERT_EQ(info.Status, 0) << info.Err;
  auto lines = InfoLines(info.Out);
  EXPECT_EQ(lines["bit_rate"], "0") << "a variable bit rate shows as VBR";
  EXPECT_NEAR(std::stod(lines["length_samples"]), static_cast<double>(decodedFrames), 1152);
  EXPECT_NEAR(std::stod(lines["length_ms"]), decodedFrames * 1000.0 / 44100, 26);

  int channels = 0, rate = 0;
  const std::vector<int16_t> ours = RenderSamples("", mp3, channels, rate);
  ASSERT_GE(ours.size(), decoded.size());
  const auto lastSecond = [](const std::vector<int16_t>& S, size_t End) {
    return std::vector<int16_t>(S.begin() + static_cast<long>(End - 2 * 44100), S.begin() + static_cast<long>(End));
  };
  const double want = Rms(lastSecond(decoded, decoded.size()));
  EXPECT_GT(want, 1000);
  EXPECT_NEAR(Rms(lastSecond(ours, decoded.size())) / want, 1.0, 0.05);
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
