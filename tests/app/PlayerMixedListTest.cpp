// A list mixing a disc track and an MPEG file, played on the real chain with the real playlist:
// each change of kind moves the equalizer onto the other source, and sound keeps coming.
#include "control/CDItemName.h"
#include "app/PlayListCDReader.h"
#include "app/PlayListLink.h"
#include "app/PlayerChain.h"
#include "platform/msgloop/MessageQueue.h"
#include "sources/CDReader.h"
#include "tests/app/PlayerFixture.h"
#include "tests/app/TagFixtures.h"
#include "tests/support/DiscImage.h"

TEST(PlayerMixedList, DiscTrackAndMpegAlternateTheEqualizersSource) {
  const std::filesystem::path Mpeg = UntaggedMp3();
  if (Mpeg.empty()) GTEST_SKIP() << "sox and lame are needed to make the MP3 fixture";
  TestApp();
  testdisc::TDisc Disc;
  testdisc::TScopedEnv Images("TARQ_CD_IMAGES", Disc.Cue);
  testdisc::TScopedEnv Device("TARQ_AUDIO_DEVICE", "capture:" + (Disc.Folder / "out.wav").string());
  testdisc::TScopedEnv Home("TARQ_PLAYER_HOME", (Disc.Folder / "home").string());
  TMMCDReader Probe;
  ASSERT_FALSE(Probe.Devices().empty()) << "the disc image shows as a drive";
  const char Letter = Probe.Devices().back().DriveLetter;
  const std::string Track = CDItemName(Letter, 2);

  TPlayerChain Chain;
  TDetailForm Detail;
  TDetailLink DetailLink(Detail);
  TPlayListLink Link(Detail);
  TMusicPlayer Player(Chain, Link);
  Player.CommandLineDetector.stop();
  TPlayList List(Player, DetailLink, MakePlayListCDReader());
  Link.Attach(List);
  const std::vector<std::string> Items = {Track, Mpeg.string(), Track};
  List.SetDialogRunner([&](TFileDialog& Dialog) {
    Dialog.Files = Items;
    Dialog.FileName = Items.front();
    return true;
  });
  List.btnAddClick();
  ASSERT_EQ(List.Items(), Items);

  // Sound is coming when the output's position moves on from where the item began.
  auto ExpectPlaying = [&](const char* What) {
    SCOPED_TRACE(What);
    ASSERT_TRUE(Chain.Playing()) << Player.JSongLabel->text().toStdString();
    const int32_t From = Chain.OutputPosition();
    EXPECT_TRUE(RunUntil([&] { return Chain.OutputPosition() > From + 100; }, 5000));
  };

  Player.btnPlayClick();
  EXPECT_TRUE(Chain.EqualizerFedByRingBuffer());
  ExpectPlaying("disc track");

  Player.btnNextClick();
  EXPECT_TRUE(Chain.EqualizerFedByConverter());
  EXPECT_EQ(Chain.FileName(), Mpeg.string());
  ExpectPlaying("MPEG file");

  Player.btnNextClick();
  EXPECT_TRUE(Chain.EqualizerFedByRingBuffer());
  ExpectPlaying("disc track again");

  Player.btnStopClick();
  PumpMessages();
}
