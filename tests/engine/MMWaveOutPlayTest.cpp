// Playing through TMMWaveOut end to end on the capture and null devices.
#include <thread>

#include "WaveOutFixture.h"
#include "engine/Errors.h"

namespace {

// Parameterised on the delivery mode, so the capture test below runs once with cmThread and once
// with cmWindow, the two values given to the instantiation.
class WaveOutModes : public WaveOutTest, public ::testing::WithParamInterface<TMMCBMode> {};

TEST_P(WaveOutModes, CaptureHoldsEverySampleBitForBitAndStopsOnce) {
  // 3 * 44100 frames of 16-bit stereo are 529200 bytes: 129 full 4096-byte buffers and a last one
  // of 816 bytes, so the partial final buffer has to be captured too.
  const std::vector<char> sine = SineBytes(44100, 2, 3 * 44100);
  Build(Capture("out.wav"), sine);
  Out->SetCallBackMode(GetParam());
  Out->SetBufferSize(4096);
  Out->SetNumBuffers(32);
  int closes = 0;
  Out->OnClose = [&](TComponent*) { ++closes; };
  Out->Start();
  ASSERT_TRUE(PumpUntilStopped());
  // The extra pump lets any stop still queued behind the first one arrive, so a duplicate would
  // show up as Stops == 2.
  PumpMessages();
  EXPECT_EQ(Stops, 1);
  Out->Close();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(Out->InState(wosClose));
  EXPECT_EQ(Errors, 0);
  const std::vector<char> captured = CapturedSamples(FDir / "out.wav");
  // The size is asserted first, so a short or long capture is reported as such rather than as a
  // content mismatch.
  ASSERT_EQ(captured.size(), sine.size());
  EXPECT_TRUE(captured == sine);
}

INSTANTIATE_TEST_SUITE_P(Delivery, WaveOutModes, ::testing::Values(cmThread, cmWindow));

TEST_F(WaveOutTest, SourceShorterThanOneBufferPlaysAndStopsOnce) {
  const std::vector<char> sine = SineBytes(44100, 2, 100);  // 400 bytes
  Build(Capture("short.wav"), sine);
  Out->SetCallBackMode(cmThread);
  Out->SetBufferSize(4096);
  int filled = 0;
  Out->OnBufferFilled = [&](TComponent*, PWaveHdr) { ++filled; };
  Out->Start();
  ASSERT_TRUE(PumpUntilStopped());
  PumpMessages();
  Out->Close();
  // 400 bytes fit in one 4096-byte buffer, so exactly one fill is expected.
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(Stops, 1);
  EXPECT_TRUE(CapturedSamples(FDir / "short.wav") == sine);
}

TEST_F(WaveOutTest, DeviceThatRunsDryBeforeARefillDoesNotEndPlayback) {
  // Only two 4096-byte buffers circulate for 40 buffers of data, so nearly every refill comes
  // after the device has handed the whole queue back.
  const std::vector<char> sine = SineBytes(44100, 2, 40 * 1024);  // 40 buffers
  Build(Capture("starved.wav"), sine);
  Out->SetCallBackMode(cmThread);
  Out->SetBufferSize(4096);
  Out->SetNumBuffers(2);
  // The first two pulls fill the starting queue without delay; each later pull is slowed by 2 ms.
  Source->BeforePull = [](int Pull) {
    if (Pull > 2) SleepMs(2);  // the unpaced device has handed everything back meanwhile
  };
  Out->Start();
  ASSERT_TRUE(PumpUntilStopped());
  Out->Close();
  EXPECT_EQ(Stops, 1);
  // Running dry must not end the run early: every byte still arrives and only one stop is
  // reported.
  EXPECT_EQ(CapturedSamples(FDir / "starved.wav").size(), sine.size());
}

TEST_F(WaveOutTest, LoopCountPlaysTheSourceAgainAndReportsEachRestart) {
  const std::vector<char> sine = SineBytes(44100, 2, 10 * 1024);  // 10 buffers
  Build(Capture("loops.wav"), sine);
  Out->SetCallBackMode(cmThread);
  Out->SetBufferSize(4096);
  Out->SetNumBuffers(4);
  Out->SetLooping(true);
  // A loop count of 2 means two restarts, so the source is heard three times in all, which is how
  // the expected capture below is built.
  Out->SetLoopCount(2);
  std::atomic<int> loopings{0};
  Out->OnLooping = [&](TComponent*) { ++loopings; };
  Out->Start();
  ASSERT_TRUE(PumpUntilStopped());
  Out->Close();
  EXPECT_EQ(Source->Loops, 2);
  EXPECT_EQ(loopings, 2);
  std::vector<char> thrice;
  for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), sine.begin(), sine.end());
  EXPECT_TRUE(CapturedSamples(FDir / "loops.wav") == thrice);
}

TEST_F(WaveOutTest, PositionCountsFromTheLastHeardLoopRestart) {
  // 4410 frames at 44100 Hz make a 100 ms pass, and 1764 bytes are 441 frames, 10 ms of 16-bit
  // stereo.
  Build("null", SineBytes(44100, 2, 4410));  // 100 ms, looped without end
  Out->SetCallBackMode(cmThread);
  Out->SetBufferSize(1764);  // 10 ms
  Out->SetNumBuffers(4);
  Out->SetTimeFormat(tfMillisecond);
  Out->SetLooping(true);
  std::atomic<int> loopings{0};
  Out->OnLooping = [&](TComponent*) { ++loopings; };
  Out->Start();
  // Waits, up to 3 s, until three restarts have been heard, so the readings below are taken well
  // inside the looping.
  PumpUntil([&] { return loopings >= 3; }, 3000);
  // Twenty readings 7 ms apart span about 140 ms, more than one 100 ms pass, so a restart falls
  // among them and the position must drop back rather than keep growing.
  for (int i = 0; i < 20; ++i) {
    const int32_t position = Out->Position();
    EXPECT_GE(position, 0);
    EXPECT_LT(position, 150);  // within one pass and the device's slack
    SleepMs(7);
  }
  EXPECT_GE(loopings, 3);
  Out->Close();
}

TEST_F(WaveOutTest, SourceWithNothingAtStartFailsAndEndsClosed) {
  // An empty source has nothing for the first buffers, so Start must throw and leave no open
  // handle behind.
  Build("null", {});
  Out->SetCallBackMode(cmThread);
  try {
    Out->Start();
    FAIL() << "Start must fail";
  } catch (const EMMWaveOutError& e) {
    EXPECT_EQ(e.Message(), "WaveOutStart:\n\rUnable to start device");
  }
  EXPECT_EQ(Out->State(), StateBit(wosClose));
  EXPECT_EQ(Out->Handle(), nullptr);
  EXPECT_GE(Errors, 1);
}

TEST_F(WaveOutTest, NullDeviceAdvancesAtRealTimeAndHoldsWhilePaused) {
  Build("null", SineBytes(44100, 2, 10 * 44100));
  Out->SetCallBackMode(cmThread);
  Out->SetTimeFormat(tfMillisecond);
  // The clock starts before Start, so the elapsed time is an upper bound on what can have played.
  const auto begin = std::chrono::steady_clock::now();
  Out->Start();
  // Never ahead of the clock, however slowly the test itself is served.
  ASSERT_TRUE(PumpUntil([this] { return Out->Position() >= 300; }, 5000));
  const int32_t played = Out->Position();
  const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_LE(played, elapsed + 1);  // + the rounding to whole milliseconds

  Out->Pause();
  const int32_t paused = Out->Position();
  // A predicate that is never true turns PumpUntil into a timed pump that serves messages for the
  // full 1000 ms.
  PumpUntil([] { return false; }, 1000);
  EXPECT_EQ(Out->Position(), paused);
  Out->Restart();
  EXPECT_TRUE(PumpUntil([&] { return Out->Position() > paused + 150; }, 5000));
  Out->Close();
  // A pause and restart followed by Close still report a single stop.
  EXPECT_EQ(Stops, 1);
}

}  // namespace
