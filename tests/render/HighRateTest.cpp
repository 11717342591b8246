// Studio rates play: a source above what output and equalizer take is rendered at a whole
// fraction of its rate, with its length and its tone kept.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/render/RenderRun.h"

namespace {

using rendertest::Quote;
using rendertest::Rms;

TEST(HighRateRender, StudioRatesPlayAtAWholeFraction) {
  if (!wavtest::HaveSox()) GTEST_SKIP() << "sox missing";
  struct TCase { int Rate; const char* Encoding; int Expected; };
  const TCase cases[] = {
      {88200, "-b 24", 88200},  {96000, "-b 16", 96000},
      {176400, "-b 24", 88200}, {192000, "-b 24", 96000},
      {192000, "-e floating-point -b 32", 96000}, {384000, "-b 16", 96000},
  };
  wavtest::TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Rate) + " " + c.Encoding);
    const std::string in = dir.File("in.wav");
    const std::string out = dir.File("out.wav");
    ASSERT_TRUE(wavtest::Run("sox -R -r " + std::to_string(c.Rate) + " -c 2 -n " + c.Encoding + " " + Quote(in) +
                             " synth 1.5 sine 1000 vol 0.5"));
    const rendertest::TRun run = rendertest::Render("--no-eq " + Quote(in) + " " + Quote(out), dir.File(""));
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::vector<int16_t> samples;
    int channels = 0, rate = 0;
    ASSERT_TRUE(rendertest::RenderedSamples(out, samples, channels, rate));
    EXPECT_EQ(rate, c.Expected);
    EXPECT_EQ(channels, 2);
    EXPECT_NEAR(static_cast<double>(samples.size()) / channels, 1.5 * c.Expected, c.Expected / 1000.0);
    // A sine at half scale: its RMS is 0.5 / sqrt(2) of full scale, whatever the rate.
    EXPECT_NEAR(Rms(samples) / 32768.0, 0.5 / std::sqrt(2.0), 0.01);
  }
}

}  // namespace
