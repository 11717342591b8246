/*
 * Checks how TMMMPEGFile fills wave headers through BufferLoad, the way a playback chain's worker
 * drives it. It covers silence before starting or while disabled, playback from a position set
 * before opening, and looping. Drain copies that worker loop, collecting every buffer's bytes and
 * counting loop restarts and empty buffers that still promise more. The suite shares one
 * TMpegFixtures. SetUp encodes a one-second stereo fixture and records a straight, unlooped decode
 * of it, and each test compares its output against that decode.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "sources/MMMPEGFile.h"
#include "tests/sources/MpegFixtures.h"

namespace {

// One Drain run's results. Data joins the dwBytesRecorded bytes of each buffer in the order they
// were loaded.
struct TDrained {
  std::vector<uint8_t> Data;
  int Buffers = 0;
  int Restarts = 0;
  bool Ended = false;  // a buffer came back without MoreBuffers
  int Hollow = 0;       // buffers that came back empty yet promised more
};

// Pulls buffers the way the chain's worker thread does, until MoreBuffers stays unset.
TDrained Drain(TMMMPEGFile& File, int32_t Bytes, bool Looping, int32_t LoopCount, int MaxBuffers) {
  TDrained out;
  // One header is reused for every buffer. The two fields reset in the loop make each count
  // reflect only the current BufferLoad call.
  PMMWaveHdr header = AllocWaveHeader(Bytes);
  // As the loop test expects, looping with LoopCount 1 plays the file twice, while LoopCount 0
  // keeps restarting.
  header->dwLooping = Looping ? -1 : 0;
  header->dwLoopCount = LoopCount;
  header->dwLoopsLeft = LoopCount;
  // MaxBuffers bounds the idle, disabled and endless-loop cases, which never clear MoreBuffers.
  while (out.Buffers < MaxBuffers) {
    header->dwBytesRecorded = 0;
    header->dwLoopRestarted = 0;
    bool more = false;
    File.BufferLoad(header, more);
    ++out.Buffers;
    out.Data.insert(out.Data.end(), header->lpData, header->lpData + header->dwBytesRecorded);
    if (header->dwLoopRestarted != 0) ++out.Restarts;
    if (!more) {
      out.Ended = true;
      break;
    }
    // Counted only for buffers that continue, so an empty final buffer does not count as hollow.
    if (header->dwBytesRecorded == 0) ++out.Hollow;
  }
  FreeWaveHeader(header);
  return out;
}

class MpegChainTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Fixtures = new TMpegFixtures(); }
  static void TearDownTestSuite() {
    delete Fixtures;
    Fixtures = nullptr;
  }
  void SetUp() override {
    if (!Fixtures->Available()) GTEST_SKIP() << "sox and lame are needed to make MP3 fixtures";
    Name = Fixtures->Encode("chain.mp3", 44100, 2, 1.0, "-b 128 -m s");
    File.SetFileName(Name);
    TMMMPEGFile straight;
    straight.SetFileName(Name);
    straight.Opened();
    straight.Started();
    Straight = Drain(straight, 4096, false, 0, 100000).Data;
    // 4608 bytes per frame is 1152 samples × 2 channels × 2 bytes for this 44.1 kHz stereo
    // fixture. The assertion stops the test if the straight decode is not whole frames.
    ASSERT_EQ(Straight.size(), static_cast<size_t>(straight.Frames()) * 4608);
  }

  static TMpegFixtures* Fixtures;
  std::string Name;
  TMMMPEGFile File;
  std::vector<uint8_t> Straight;
};

TMpegFixtures* MpegChainTest::Fixtures = nullptr;

bool AllZero(const std::vector<uint8_t>& Data) {
  return std::all_of(Data.begin(), Data.end(), [](uint8_t b) { return b == 0; });
}

// Idle and disabled components yield 1000 zero bytes per buffer and keep asking for more, without
// advancing Position. A component with no file ends at once with no data, even when looping.
TEST_F(MpegChainTest, SilenceUntilStartedOrWhileDisabledNothingWhenEmpty) {
  TDrained idle = Drain(File, 1000, false, 0, 3);
  EXPECT_EQ(idle.Data.size(), 3000u);
  EXPECT_FALSE(idle.Ended);
  EXPECT_TRUE(AllZero(idle.Data));

  File.Opened();
  File.Started();
  File.SetEnabled(false);
  TDrained disabled = Drain(File, 1000, false, 0, 3);
  EXPECT_EQ(disabled.Data.size(), 3000u);
  EXPECT_TRUE(AllZero(disabled.Data));
  EXPECT_EQ(File.Position(), 0);

  TMMMPEGFile empty;
  TDrained none = Drain(empty, 1000, true, 0, 3);
  EXPECT_TRUE(none.Data.empty());
  EXPECT_TRUE(none.Ended);
}

TEST_F(MpegChainTest, PlaysFromThePositionSetBeforeOpening) {
  File.SetPosition(10);
  File.Opened();
  File.Started();
  const TDrained played = Drain(File, 3000, false, 0, 100000);
  EXPECT_TRUE(played.Ended);
  // Starting at frame 10 skips 10 × 4608 = 46080 bytes of the straight decode.
  ASSERT_EQ(played.Data.size(), Straight.size() - 10 * 4608);
  EXPECT_TRUE(std::equal(played.Data.begin(), played.Data.end(), Straight.begin() + 10 * 4608));
  // Stopping and starting again goes back to where the chain was opened.
  File.Stopped();
  File.Started();
  EXPECT_EQ(File.Position(), 10);
}

TEST_F(MpegChainTest, LoopsPlayTheWholeFileAgain) {
  // 4608-byte buffers end exactly with the data; 5000-byte ones do not.
  for (const int32_t bytes : {4608, 5000}) {
    SCOPED_TRACE(bytes);
    File.Closed();
    File.SetPosition(0);  // opening starts where the last round left the file
    File.Opened();
    File.Started();
    const TDrained twice = Drain(File, bytes, true, 1, 100000);
    EXPECT_TRUE(twice.Ended);
    EXPECT_EQ(twice.Restarts, 1);
    EXPECT_EQ(twice.Hollow, 0);
    std::vector<uint8_t> expected = Straight;
    expected.insert(expected.end(), Straight.begin(), Straight.end());
    EXPECT_TRUE(twice.Data == expected);
  }
  File.Closed();
  File.SetPosition(0);
  File.Opened();
  File.Started();
  // Each 4608-byte buffer carries exactly one frame, so perRound buffers make one pass. perRound ×
  // 3 + 5 buffers cross three ends without finishing.
  const int perRound = static_cast<int>(Straight.size() / 4608);
  const TDrained endless = Drain(File, 4608, true, 0, perRound * 3 + 5);
  EXPECT_FALSE(endless.Ended);
  EXPECT_EQ(endless.Restarts, 3);
}

}  // namespace
