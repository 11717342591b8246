// A cue sheet over one audio file: --list gives one item a track, and each item renders exactly
// its stretch of the file, from its INDEX 01 to the next track's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/render/RenderRun.h"
#include "tests/support/WavTestFile.h"

using namespace rendertest;

namespace {

// Every start rises from silence over its first millisecond.
constexpr size_t kRiseFrames = 49;

// The album is written at two rates; a CD frame is 1/75 s, which is 588 sample frames at 44100 Hz
// and 640 at 48000 Hz.
TEST(CueRender, EachTrackRendersExactlyItsStretch) {
  if (!wavtest::HaveSox() || !wavtest::Run("command -v flac >/dev/null")) GTEST_SKIP() << "sox and flac make the album";
  wavtest::TTempDir dir;
  for (const int rate : {44100, 48000}) {
    SCOPED_TRACE(rate);
    const std::string wav = dir.File("album.wav");
    const std::string flac = dir.File("Album.flac");
    ASSERT_TRUE(wavtest::Run("sox -R -r " + std::to_string(rate) + " -c 2 -n -b 16 " + Quote(wav) +
                             " synth 9.5 sine 300-3000 gain -6"));
    ASSERT_TRUE(wavtest::Run("flac -s -f -o " + Quote(flac) + " " + Quote(wav)));
    wavtest::TTestWav source;
    ASSERT_TRUE(wavtest::ReadWav(wav, source));
    const std::string cue = dir.File("album.cue");
    // Track 2 has an INDEX 00 at 00:03:00, but track 1 must run to track 2's INDEX 01 at 00:03:40,
    // not to its pregap.
    std::ofstream(cue) << "PERFORMER \"The Band\"\nTITLE \"Album\"\nFILE \"Album.flac\" WAVE\n"
                          "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 00 00:03:00\n    INDEX 01 00:03:40\n"
                          "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 01 00:07:05\n";
    const TRun list = Render("--list " + Quote(cue), dir.File(""));
    ASSERT_EQ(list.Status, 0) << list.Err;
    // Each item is the sheet's path with "#" and the track number, then the title and a length,
    // separated by tabs. The expected text is the same at both rates.
    EXPECT_EQ(list.Out, cue + "#1\tOne\t3533\n" + cue + "#2\tTwo\t3533\n" + cue + "#3\tThree\t2434\n");

    // The INDEX 01 positions in CD frames; for example, 00:03:40 is 3*75+40 = 265. The -1 at the
    // end stands for the end of the file, so track 3 runs to the last sample.
    const long starts[] = {0, 3 * 75 + 40, 7 * 75 + 5, -1};
    // Stereo 16-bit data takes 4 bytes a frame.
    const int64_t total = static_cast<int64_t>(source.Data.size()) / 4;
    for (int track = 1; track <= 3; ++track) {
      SCOPED_TRACE(track);
      const std::string out = dir.File("track.wav");
      const TRun run = Render("--no-eq " + Quote(cue + "#" + std::to_string(track)) + " " + Quote(out), dir.File(""));
      ASSERT_EQ(run.Status, 0) << run.Err;
      std::vector<int16_t> ours;
      int channels = 0, outRate = 0;
      ASSERT_TRUE(RenderedSamples(out, ours, channels, outRate));
      // For example, track 2 at 44100 Hz starts at 265*44100/75 = 155820 frames.
      const int64_t first = starts[track - 1] * rate / 75;
      const int64_t end = starts[track] < 0 ? total : starts[track] * rate / 75;
      ASSERT_EQ(static_cast<int64_t>(ours.size()), 2 * (end - first));
      const auto* from = reinterpret_cast<const int16_t*>(source.Data.data()) + 2 * first;
      // Past the rise, every sample must match the source from the track's first frame.
      EXPECT_TRUE(std::equal(ours.begin() + 2 * kRiseFrames, ours.end(), from + 2 * kRiseFrames));
    }
  }
}

TEST(CueRender, AMissingTrackOrSheetIsRefusedWithAReason) {
  wavtest::TTempDir dir;
  const std::string cue = dir.File("album.cue");
  std::ofstream(cue) << "FILE \"gone.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  // Three refusals: track 1 names audio that is absent, track 7 does not exist, and the sheet
  // itself is missing.
  for (const std::string& item : std::vector<std::string>{cue + "#1", cue + "#7", dir.File("none.cue") + "#1"}) {
    SCOPED_TRACE(item);
    const TRun run = Render(Quote(item) + " " + Quote(dir.File("out.wav")), dir.File(""));
    EXPECT_EQ(run.Status, 1);
    EXPECT_FALSE(run.Err.empty());
  }
}

}  // namespace
