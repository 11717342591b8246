// The peak fall's tick runs only while a peak is up, so a paused or silent display costs no
// wake-ups; the fall itself is as before.
#include <gtest/gtest.h>

#include <memory>

#include "SpectrumSignals.h"
#include "display/SpectrumRenderer.h"

namespace {

// A tick the test fires by hand; the display's suspensions are counted as the shared tick
// counts them (they nest).
struct THandTick {
  TDisplayTick::TCallback Callback;
  int Suspended = 0;

  class TTick final : public TDisplayTick {
   public:
    explicit TTick(THandTick& Owner) : FOwner(Owner) {}
    void Suspend() override { ++FOwner.Suspended; }
    void Resume() override { --FOwner.Suspended; }

   private:
    THandTick& FOwner;
  };

  TDisplayTick::TFactory Factory() {
    return [this](TDisplayTick::TCallback Fire) {
      Callback = std::move(Fire);
      return std::make_unique<TTick>(*this);
    };
  }
  // Fires as the timer would, only while it is not suspended; the number of calls made.
  int RunUntilSuspended(int Most) {
    int fired = 0;
    while (fired < Most && Suspended == 0) {
      Callback();
      ++fired;
    }
    return fired;
  }
};

struct TDisplayWithHandTick {
  THandTick Tick;
  TSpectrumRenderer Display{nullptr, Tick.Factory()};

  TDisplayWithHandTick() {
    Display.SetArea(128, 69);
    Display.SetMode(mStereo);
    Display.SetBitLength(b16Bit);
    Display.SetSampleRate(44100);
    Display.SetKind(skBars);
    Display.SetDecayMode(dmNone);
    Display.SetPeakDelay(10);
    Display.SetPeakSpeed(1);
  }
  int HighestPeak() {
    int highest = 0;
    for (const TDrawVal& run : Display.CopyDrawArray())
      if (run.Left >= 0) highest = std::max(highest, run.Peak);
    return highest;
  }
};

const std::vector<int16_t> kSilence(256, 0);

TEST(SpectrumTick, RunsExactlyWhilePeaksFallAndWakesWithTheNextLoudBlock) {
  TDisplayWithHandTick t;
  EXPECT_EQ(t.Tick.RunUntilSuspended(5), 1);  // nothing to fall from the start
  EXPECT_TRUE(t.Display.TickParked());

  const auto loud = BinSine(128, 2, {10}, 12000);
  t.Display.RefreshPCMData(loud.data());
  EXPECT_EQ(t.Tick.Suspended, 0);
  EXPECT_FALSE(t.Display.TickParked());
  const int peak = t.HighestPeak();
  ASSERT_GT(peak, 3);

  // Playing stops (silence, or no blocks at all): the peak holds 21 ticks and then falls a step
  // per tick, and the tick stops with the step that takes the last peak down.
  t.Display.RefreshPCMData(kSilence.data());
  EXPECT_EQ(t.Tick.RunUntilSuspended(1000), 20 + peak);
  EXPECT_EQ(t.HighestPeak(), 0);
  EXPECT_EQ(t.Tick.Suspended, 1);

  // Silent blocks lift nothing: it stays parked.
  for (int i = 0; i < 5; ++i) t.Display.RefreshPCMData(kSilence.data());
  EXPECT_EQ(t.Tick.Suspended, 1);

  t.Display.RefreshPCMData(loud.data());
  EXPECT_EQ(t.Tick.Suspended, 0);
  EXPECT_EQ(t.HighestPeak(), peak);
}

TEST(SpectrumTick, ParkingAndDisablingNestWithoutLosingAResume) {
  TDisplayWithHandTick t;
  t.Tick.RunUntilSuspended(5);
  ASSERT_EQ(t.Tick.Suspended, 1);
  t.Display.SetEnabled(false);
  EXPECT_EQ(t.Tick.Suspended, 2);
  t.Display.SetEnabled(true);
  EXPECT_EQ(t.Tick.Suspended, 1);  // still parked: nothing is up

  const auto loud = BinSine(128, 2, {6}, 12000);
  t.Display.RefreshPCMData(loud.data());
  EXPECT_EQ(t.Tick.Suspended, 0);
  // Disabled while peaks fall: the peaks are cleared and the tick held; enabled again, the tick
  // finds nothing up and parks at once.
  t.Display.SetEnabled(false);
  EXPECT_EQ(t.Tick.Suspended, 1);
  t.Display.SetEnabled(true);
  EXPECT_EQ(t.Tick.Suspended, 0);
  EXPECT_EQ(t.Tick.RunUntilSuspended(5), 1);
  EXPECT_EQ(t.HighestPeak(), 0);
}

TEST(SpectrumTick, NoPeakMarkersMeansNoTick) {
  TDisplayWithHandTick t;
  t.Display.SetNumPeaks(0);
  const auto loud = BinSine(128, 2, {10}, 12000);
  t.Display.RefreshPCMData(loud.data());
  EXPECT_EQ(t.Tick.RunUntilSuspended(5), 1);
  t.Display.RefreshPCMData(loud.data());
  EXPECT_EQ(t.Tick.Suspended, 1);
}

}  // namespace
