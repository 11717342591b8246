// The player window driven together with the real playlist and detail windows, and the chain's
// re-wiring between files and CD tracks.
#include "app/PlayListLink.h"
#include "app/PlayerChain.h"
#include "tests/app/PlayerFixture.h"

namespace {

class PlayerWithPlayListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    Folder = std::filesystem::temp_directory_path() / ("tarq-player-list-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    setenv("TARQ_PLAYER_HOME", Folder.c_str(), 1);
    Detail = std::make_unique<TDetailForm>();
    DetailLink = std::make_unique<TDetailLink>(*Detail);
    Link = std::make_unique<TPlayListLink>(*Detail);
    Player = std::make_unique<TMusicPlayer>(Engine, *Link);
    Player->CommandLineDetector.stop();
    List = std::make_unique<TPlayList>(*Player, *DetailLink);
    Link->Attach(*List);
    Player->show();
  }
  void TearDown() override {
    List.reset();
    Player.reset();
    std::filesystem::remove_all(Folder);
  }
  std::string Wave(const std::string& Name) const {
    const std::string Path = (Folder / Name).string();
    WriteWave(Path, 44100, 16, 2);
    return Path;
  }
  static void Click(QWidget* Control) { QTest::mouseClick(Control, Qt::LeftButton, {}, Control->rect().center()); }

  std::filesystem::path Folder;
  TScriptedEngine Engine;
  std::unique_ptr<TDetailForm> Detail;
  std::unique_ptr<TDetailLink> DetailLink;
  std::unique_ptr<TPlayListLink> Link;
  std::unique_ptr<TMusicPlayer> Player;
  std::unique_ptr<TPlayList> List;
};

}  // namespace

TEST_F(PlayerWithPlayListTest, AddSongsThenPlayToTheEndOfTheList) {
  const std::vector<std::string> Songs = {Wave("one.wav"), Wave("two.wav")};
  Player->SetDialogRunner([&](TFileDialog& Dialog) {
    Dialog.Files = Songs;
    Dialog.FileName = Songs[0];
    return true;
  });
  Click(Player->btnPlay);
  ASSERT_EQ(List->Items(), Songs);
  EXPECT_EQ(Engine.FileName(), Songs[0]);
  EXPECT_EQ(List->SongTitle->text(), "Unknown Song Name");
  Engine.FinishSong();
  EXPECT_EQ(Engine.FileName(), Songs[1]);
  Engine.FinishSong();
  EXPECT_EQ(Player->CTime->Caption(), "0:00      0:00");
  EXPECT_EQ(Player->btnPlay->BitmapIndex(), kPlayUnlit);
  EXPECT_EQ(List->Cursor(), 0);
}

TEST_F(PlayerWithPlayListTest, HandedOverNameGoesToTheListAndPlays) {
  const std::string Song = Wave("handed.wav");
  Player->WMCopyData(Song);
  ASSERT_EQ(List->ItemCount(), 1);
  EXPECT_EQ(Engine.FileName(), Song);
  EXPECT_TRUE(Engine.Playing());
}

TEST_F(PlayerWithPlayListTest, PlayListButtonAndTheListsOwnCloseBox) {
  Click(Player->btnPL);
  EXPECT_TRUE(List->isVisible());
  List->close();
  EXPECT_EQ(Player->btnPL->BitmapIndex(), kPlayListHidden);
  Click(Player->btnPL);
  EXPECT_TRUE(List->isVisible());
  Click(Player->btnPL);
  EXPECT_FALSE(List->isVisible());
}

TEST(PlayerChainTest, EqualizerInputFollowsTheItemKind) {
  TPlayerChain Chain;
  EXPECT_TRUE(Chain.EqualizerFedByConverter());
  Chain.UseCDChain();
  EXPECT_TRUE(Chain.EqualizerFedByRingBuffer());
  Chain.UseFileChain();
  EXPECT_TRUE(Chain.EqualizerFedByConverter());
  EXPECT_THROW(Chain.SetFileName("/no/such/file.wav"), EMMError);
  EXPECT_EQ(Chain.FileName(), "");
}
