// TMMWaveOut on ALSA through ALSA's own software PCMs.
#include "../platform/AlsaTestConfig.h"
#include "WaveOutFixture.h"
#include "engine/Errors.h"

namespace {

// The test PCM copies everything it plays into a tap file, so the played bytes must equal the sine
// bytes exactly.
TEST_F(WaveOutTest, AlsaPlaysTheChainUnchanged) {
  TAlsaTestConfig alsa(FDir);
  const std::vector<char> sine = SineBytes(48000, 2, 48000);
  Build("alsa:tarq_tap", sine, 48000);
  Out->SetCallBackMode(cmThread);
  Out->Start();
  ASSERT_TRUE(PumpUntilStopped());
  Out->Close();
  EXPECT_EQ(Stops, 1);
  EXPECT_EQ(Errors, 0);
  const std::vector<char> tapped = ReadFileBytes(alsa.TapFile());
  ASSERT_EQ(tapped.size(), sine.size());
  EXPECT_TRUE(tapped == sine);
}

// Opening a missing PCM throws an error starting with "WaveOutOpen:\n\r" and naming the device,
// and leaves the device closed with no handle.
TEST_F(WaveOutTest, AlsaPcmThatDoesNotExistFailsToOpen) {
  TAlsaTestConfig alsa(FDir);
  Build("alsa:tarq_missing", SineBytes(44100, 2, 4410));
  Out->SetCallBackMode(cmThread);
  try {
    Out->Start();
    FAIL() << "Start must fail";
  } catch (const EMMWaveOutError& e) {
    EXPECT_EQ(e.Message().rfind("WaveOutOpen:\n\r", 0), 0u) << e.Message();
    EXPECT_NE(e.Message().find("tarq_missing"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Out->State(), StateBit(wosClose));
  EXPECT_EQ(Out->Handle(), nullptr);
}

}  // namespace
