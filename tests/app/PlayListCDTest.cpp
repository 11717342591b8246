#include "PlayListFixture.h"
#include "control/CDItemName.h"
#include "app/PlayListCDReader.h"
#include "tests/support/DiscImage.h"

namespace {

using TItems = std::vector<std::string>;

TEST_F(PlayListTest, DiscImageTracksShowAndSortByTheirLength) {
  testdisc::TDisc disc;
  testdisc::TScopedEnv images("TARQ_CD_IMAGES", disc.Cue);
  std::unique_ptr<IPlayListCDReader> reader = MakePlayListCDReader();
  ASSERT_NE(reader, nullptr) << "the CD access library is part of the build";
  // Real drives come first; the image is the last device.
  TMMCDReader probe;
  const char letter = probe.Devices().back().DriveLetter;
  const int imageID = static_cast<int>(probe.Devices().size()) - 1;
  Make(std::move(reader));
  EXPECT_EQ(List->CDDriveLetter(), std::string(1, probe.Devices().front().DriveLetter));

  Fill({CDItemName(letter, 2), CDItemName(letter, 1), CDItemName(letter, 3), CDItemName(letter, 9)});
  EXPECT_EQ(List->CDDriveLetter(), std::string(1, letter));
  EXPECT_EQ(List->CDDeviceID(), imageID);
  EXPECT_EQ(Rows()[0], "1. Track 2 (" + std::string(1, letter) + ":\\) ");

  // Lengths from the table of contents: 40 frames of data, 113 and 157 frames of audio; the
  // track the disc does not have goes last.
  Click(List->btnLength);
  EXPECT_EQ(List->Items(),
            (TItems{CDItemName(letter, 3), CDItemName(letter, 1), CDItemName(letter, 2), CDItemName(letter, 9)}));
}

TEST_F(PlayListTest, WithoutAnyDriveTheReaderPointsNowhere) {
  testdisc::TScopedEnv images("TARQ_CD_IMAGES", "");
  TMMCDReader probe;
  if (!probe.Devices().empty()) GTEST_SKIP() << "this machine has a CD drive";
  Make(MakePlayListCDReader());
  EXPECT_EQ(List->CDDriveLetter(), "Invalid DeviceID");
  Fill({"D:\\Track01.cda"});
  EXPECT_EQ(Rows(), TItems{"1. Track 1 (D:\\) "});
  Click(List->btnLength);
  EXPECT_TRUE(Errors.empty());
}

}  // namespace
