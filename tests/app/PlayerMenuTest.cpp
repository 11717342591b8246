// The player's pop-up menus, and what the player promises the tag layer.
#include "app/PlayerSpectrum.h"
#include "app/tags/SongTag.h"
#include "platform/msgloop/MessageBox.h"
#include "platform/profile/Profile.h"
#include "platform/shell/StartProgram.h"
#include "tests/app/PlayerFixture.h"
#include "tests/app/TagFixtures.h"

#include <chrono>
#include <thread>

namespace {

std::vector<QString> CheckedItems(QMenu* Menu) {
  std::vector<QString> Names;
  for (QAction* Item : Menu->actions())
    if (Item->isChecked()) Names.push_back(Item->text());
  return Names;
}

QAction* ItemCalled(QMenu* Menu, const QString& Caption) {
  for (QAction* Item : Menu->actions())
    if (Item->text() == Caption) return Item;
  return nullptr;
}

}  // namespace

TEST_F(PlayerTest, RightClickOnTheSpectrumOffersItsStylesAndScrollSetsTheStepUpDecay) {
  QMenu* Menu = Player->SpectPopUp;
  std::vector<QString> Captions;
  for (QAction* Item : Menu->actions()) Captions.push_back(Item->text());
  EXPECT_EQ(Captions, (std::vector<QString>{"Dot", "Line", "VLine", "Bar", "Peak", "Scroll"}));

  QTest::mouseClick(Player->MMSpectrum1, Qt::RightButton, {}, QPoint(20, 20));
  ASSERT_TRUE(Menu->isVisible());
  // Before any stored style is loaded the display draws its own lines, and the menu says so.
  EXPECT_EQ(CheckedItems(Menu), (std::vector<QString>{"Line"}));

  QAction* Scroll = ItemCalled(Menu, "Scroll");
  ASSERT_NE(Scroll, nullptr);
  QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Scroll).center());
  EXPECT_FALSE(Menu->isVisible());
  EXPECT_EQ(PlayerSpectrumKind(Player->MMSpectrum1), 5);  // scroll
  EXPECT_TRUE(PlayerSpectrumStepUp(Player->MMSpectrum1));
  EXPECT_EQ(Player->SpectrumStyle(), 5);
  EXPECT_EQ(CheckedItems(Menu), (std::vector<QString>{"Scroll"}));

  // Any other item goes back to the uniform decay and leaves one item checked.
  Player->Peak1Click();
  EXPECT_EQ(PlayerSpectrumKind(Player->MMSpectrum1), 4);
  EXPECT_FALSE(PlayerSpectrumStepUp(Player->MMSpectrum1));
  EXPECT_EQ(CheckedItems(Menu), (std::vector<QString>{"Peak"}));
}

TEST_F(PlayerTest, StyleMenuChecksWhatTheDisplayDrawsWhenItOpens) {
  // A stored style outside the menu's values falls back to bars.
  Player->SelectSpectrumStyle(9);
  Player->SpectPopUpPopup();
  EXPECT_EQ(PlayerSpectrumKind(Player->MMSpectrum1), 3);
  EXPECT_EQ(CheckedItems(Player->SpectPopUp), (std::vector<QString>{"Bar"}));
  Player->SelectSpectrumStyle(0);
  Player->SpectPopUpPopup();
  EXPECT_EQ(CheckedItems(Player->SpectPopUp), (std::vector<QString>{"Dot"}));
}

// Not a menu, but the player's other promise to the tag layer: the song under the output keeps its
// bytes while it plays or pauses, under any spelling of its path; other songs are not held.
TEST_F(PlayerTest, TheSongBeingPlayedCannotHaveItsTagRewritten) {
  const std::string Song = Wave("song.wav");
  const std::string Other = Wave("other.wav");
  const std::string SameSong = (Folder / "." / "song.wav").string();
  List.Items = {Song};
  const TRatings Ratings{1, 2, 3, 4};
  const std::string Refused = "The song is being played; its tag cannot be saved now.";
  Click(Player->btnPlay);
  ASSERT_TRUE(Engine.Playing());
  const std::string Before = FileBytes(Song);
  EXPECT_EQ(SaveSongRatings(Song, Ratings), Refused);
  EXPECT_EQ(SaveSongRatings(SameSong, Ratings), Refused);
  EXPECT_NE(SaveSongRatings(Other, Ratings), Refused);
  Click(Player->btnPause);
  ASSERT_TRUE(Engine.Paused());
  EXPECT_EQ(SaveSongRatings(Song, Ratings), Refused);
  EXPECT_EQ(FileBytes(Song), Before);
  Click(Player->btnStop);
  EXPECT_NE(SaveSongRatings(Song, Ratings), Refused);
}

TEST_F(PlayerTest, FontDialogAppliesAllowedSizesAndRefusesTenPoints) {
  std::vector<std::string> Shown;
  TMessageBoxHandler OldBox = SetMessageBoxHandler(
      [&](const std::string& Text, const std::string& Caption, uint32_t) { Shown.push_back(Caption + ": " + Text); });
  const QFont Before = Player->JSongLabel->font();
  QFont Big("Monospace");
  Big.setPointSize(10);
  QFont Small("Monospace");
  Small.setPointSize(7);
  // Apply with ten points is refused; OK with seven points reaches the song label.
  Player->SetFontDialogRunner([&](QFont& Font, const std::function<void(const QFont&)>& Apply) {
    Apply(Big);
    EXPECT_EQ(Player->JSongLabel->font(), Before);
    Font = Small;
    return true;
  });
  Player->FontsClick();
  EXPECT_EQ(Shown, (std::vector<std::string>{"Tarq Player: Please select the font size less than 9."}));
  EXPECT_EQ(Player->JSongLabel->font().pointSize(), 7);
  EXPECT_EQ(Player->JSongLabel->font().family(), Small.family());

  // Cancel changes nothing, even after choosing another font.
  Player->SetFontDialogRunner([&](QFont& Font, const std::function<void(const QFont&)>&) {
    Font.setPointSize(5);
    return false;
  });
  Player->FontsClick();
  SetMessageBoxHandler(OldBox);
  EXPECT_EQ(Player->JSongLabel->font().pointSize(), 7);
  EXPECT_EQ(Shown.size(), 1u);
}

TEST_F(PlayerTest, PreferenceMenuOpensHelpAndOffersTheBigPlayerOnlyWhenInstalled) {
  std::vector<std::vector<std::string>> Started;
  bool LaunchWorks = false;
  TProgramLauncher OldLauncher = SetProgramLauncher([&](const std::vector<std::string>& Arguments) {
    Started.push_back(Arguments);
    return LaunchWorks;
  });
  setenv("BROWSER", "my-browser %s", 1);
  QTest::mouseClick(Player->MMPanelFill1, Qt::RightButton, {}, QPoint(150, 5));
  ASSERT_TRUE(Player->preference->isVisible());
  EXPECT_FALSE(Player->BigPlayer1->isEnabled());
  Player->preference->hide();
  Player->HelpClick();
  unsetenv("BROWSER");
  ASSERT_EQ(Started.size(), 1u);
  EXPECT_EQ(Started[0], (std::vector<std::string>{"my-browser", File("Help/help.html")}));

  std::ofstream(File("TarqPlayer")) << "#!/bin/sh\n";
  std::filesystem::permissions(File("TarqPlayer"), std::filesystem::perms::owner_all);
  Player->preferencePopup();
  EXPECT_TRUE(Player->BigPlayer1->isEnabled());
  // A large player that cannot be started leaves this one running, with its settings saved.
  Player->BigPlayerClick();
  SetProgramLauncher(OldLauncher);
  EXPECT_EQ(Started.back(), (std::vector<std::string>{File("TarqPlayer")}));
  EXPECT_FALSE(Player->ShuttingDown());
  EXPECT_TRUE(std::filesystem::exists(File("player.ini")));
}

TEST_F(PlayerTest, BigPlayerStartsTheSiblingWithoutAShellAndThisPlayerEnds) {
  // A folder name a shell would split at the blanks and the semicolon and expand.
  const std::filesystem::path Install = Folder / "big player; echo $(id) 'q'";
  const std::filesystem::path Program = Install / "TarqPlayer";
  const std::filesystem::path Marker = Folder / "started";
  std::filesystem::create_directories(Install);
  std::ofstream(Program) << "#!/bin/sh\nprintf '%s' \"$0\" > '" << Marker.string() << "'\n";
  std::filesystem::permissions(Program, std::filesystem::perms::owner_all);
  setenv("TARQ_PLAYER_HOME", Install.c_str(), 1);
  // The song font was changed in this run; ending for the large player must not store it.
  std::ofstream(File("EMsg.ini")) << "[Player]\nSSize=8\n";
  const std::string FontsBefore = FileBytes(File("EMsg.ini"));
  Player->JSongLabel->setFont(QFont("Monospace", 5));
  List.Items = {Wave("song.wav")};
  Click(Player->btnPlay);
  ASSERT_TRUE(Engine.Playing());
  int Quits = 0;
  Player->SetQuit([&] { ++Quits; });

  Player->preferencePopup();
  ASSERT_TRUE(Player->BigPlayer1->isEnabled());
  Player->BigPlayer1->trigger();
  for (int Waited = 0; Waited < 100 && FileBytes(Marker) != Program.string(); ++Waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(FileBytes(Marker), Program.string());
  EXPECT_FALSE(Engine.Playing());
  EXPECT_EQ(Engine.FState, 0);  // the output is closed as on close
  EXPECT_TRUE(Player->ShuttingDown());
  EXPECT_EQ(Quits, 1);
  EXPECT_TRUE(Player->isMinimized());
  EXPECT_FALSE(Player->isVisible());
  EXPECT_EQ(GetPrivateProfileString("File", "0", "", (Install / "player.ini").string()), List.Items[0]);
  EXPECT_EQ(FileBytes(File("EMsg.ini")), FontsBefore);
}

TEST_F(PlayerTest, EachSongStartedAsksForTheArtistPageOnce) {
  List.Items = {Wave("a.wav"), Wave("b.wav")};
  Click(Player->btnPlay);
  Engine.FinishSong();
  EXPECT_EQ(List.ArtistPagesAsked, List.Items);
}
