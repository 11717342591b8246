// The player window driven together with the real playlist and detail windows, and the chain's
// re-wiring between files and CD tracks.
#include "app/PlayListLink.h"
#include "app/PlayerChain.h"
#include "platform/msgloop/MessageBox.h"
#include "tests/app/PlayerFixture.h"

#include <QFontDatabase>

namespace {

// This family name is chosen so that it does not exist, so stored settings naming it must fall
// back to the application's default font.
const QString kMissingFamily = "No Such Font Family 12345";

// An installed family that is not the application's default, so a font reaching a control shows.
QString OtherInstalledFamily() {
  // Returns the first family that differs from the default, or an empty string when none does;
  // callers then skip their test.
  for (const QString& Family : QFontDatabase::families())
    if (Family != QApplication::font().family()) return Family;
  return {};
}

// Unlike PlayerTest, this fixture builds the real playlist and detail windows around the scripted
// engine, in a temporary folder of its own.
class PlayerWithPlayListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // The process id keeps the folder apart from other running test processes. The same folder is
    // also passed in TARQ_PLAYER_HOME.
    Folder = std::filesystem::temp_directory_path() / ("tarq-player-list-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    setenv("TARQ_PLAYER_HOME", Folder.c_str(), 1);
    Detail = std::make_unique<TDetailForm>();
    DetailLink = std::make_unique<TDetailLink>(*Detail);
    MakeWindows();
  }
  // The player and playlist windows as the program makes them: the player first.
  void MakeWindows() {
    // The list is destroyed before the player because it was built holding a reference to the
    // player. The link is then rebuilt and attached only after the new list exists.
    List.reset();
    Player.reset();
    Link = std::make_unique<TPlayListLink>(*Detail);
    Player = std::make_unique<TMusicPlayer>(Engine, *Link);
    // The detector timer is stopped so that no command-line run fires in the middle of a test.
    Player->CommandLineDetector.stop();
    List = std::make_unique<TPlayList>(*Player, *DetailLink);
    Link->Attach(*List);
    Player->show();
  }
  void TearDown() override {
    // The windows are torn down in the same order, list first, before the folder is removed.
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
  // Where songs are shown in the playlist window, and the player's song label.
  std::vector<QWidget*> SongControls() const {
    return {Player->JSongLabel, List->Comment, List->Lyrics, List->PlayListBox, List->SongTitle,
            List->JCurrentPlayListName};
  }
  // Weight and slant are not handed on, so none of them turns bold.
  void ExpectSongFont(const QString& Family, int Size, bool FixedPitch) const {
    // SCOPED_TRACE labels each failure with the control's index in SongControls.
    for (size_t i = 0; i < SongControls().size(); ++i) {
      SCOPED_TRACE("song control " + std::to_string(i));
      const QFont Shows = SongControls()[i]->font();
      EXPECT_EQ(Shows.family(), Family);
      EXPECT_EQ(Shows.pointSize(), Size);
      EXPECT_EQ(Shows.fixedPitch(), FixedPitch);
      EXPECT_FALSE(Shows.bold());
    }
  }

  std::filesystem::path Folder;
  TScriptedEngine Engine;
  std::unique_ptr<TDetailForm> Detail;
  std::unique_ptr<TDetailLink> DetailLink;
  std::unique_ptr<TPlayListLink> Link;
  std::unique_ptr<TMusicPlayer> Player;
  std::unique_ptr<TPlayList> List;
};

}  // namespace

// With the real playlist, the dialog's picks fill its items. Two natural ends then play through,
// and the second resets the time, the lamp and the cursor.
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

// A handed-over name goes into the real list and, since the player is idle, starts playing.
TEST_F(PlayerWithPlayListTest, HandedOverNameGoesToTheListAndPlays) {
  const std::string Song = Wave("handed.wav");
  Player->WMCopyData(Song);
  ASSERT_EQ(List->ItemCount(), 1);
  EXPECT_EQ(Engine.FileName(), Song);
  EXPECT_TRUE(Engine.Playing());
}

// The list's own close must switch btnPL to hidden, so the next click shows the list and the one
// after hides it.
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

// The runner previews a 7-point font, then a 10-point one that is refused. It finally returns a
// 9-point font without fixed pitch, and that font is the one every song control must show.
TEST_F(PlayerWithPlayListTest, ChosenFontReachesThePlayListsMemosListAndLabels) {
  const QString Family = OtherInstalledFamily();
  if (Family.isEmpty()) GTEST_SKIP() << "only one font family is installed";
  std::vector<std::string> Shown;
  // The message box handler is swapped for one that records the texts, and the old handler is
  // restored after the dialog.
  TMessageBoxHandler OldBox = SetMessageBoxHandler(
      [&](const std::string& Text, const std::string&, uint32_t) { Shown.push_back(Text); });
  QFont Chosen(Family);
  Chosen.setPointSize(7);
  Chosen.setFixedPitch(true);
  Chosen.setBold(true);
  QFont Big = Chosen;
  Big.setPointSize(10);
  int Runs = 0;
  Player->SetFontDialogRunner([&](QFont& Font, const std::function<void(const QFont&)>& Apply) {
    ++Runs;
    Apply(Chosen);
    Apply(Big);  // refused: every control keeps the seven points
    // Checked inside the runner: the live preview must already show the 7-point fixed-pitch font,
    // not bold even though bold was set.
    ExpectSongFont(Family, 7, true);
    Font = Chosen;
    Font.setPointSize(9);
    Font.setFixedPitch(false);
    return true;
  });
  Player->FontsClick();
  SetMessageBoxHandler(OldBox);
  ASSERT_EQ(Runs, 1);
  EXPECT_EQ(Shown, (std::vector<std::string>{"Please select the font size less than 9."}));
  ExpectSongFont(Family, 9, false);
}

// Each case writes EMsg.ini and rebuilds both windows. An installed family is shown as stored,
// while the missing one falls back to the default.
TEST_F(PlayerWithPlayListTest, NewPlayListWindowShowsTheStoredSongFont) {
  const QString Family = OtherInstalledFamily();
  if (Family.isEmpty()) GTEST_SKIP() << "only one font family is installed";
  const struct {
    QString Stored, Shown;
  } Cases[] = {{Family, Family}, {kMissingFamily, QApplication::font().family()}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Stored.toStdString());
    // Twelve points are stored; nine is the most the windows take.
    std::ofstream(Folder / "EMsg.ini") << "[Player]\nName=" << Case.Stored.toStdString() << "\nSSize=12\nSPitch=1\n";
    MakeWindows();
    // SPitch=1 must come through as fixed pitch in both cases.
    ExpectSongFont(Case.Shown, 9, true);
  }
}

// The chain starts out wired for files. UseCDChain feeds the equalizer from the ring buffer and
// UseFileChain switches it back to the converter. A missing file throws EMMError and leaves the
// file name empty.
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

// After Minimize both ways back must give visible, unminimised windows: the playlist button
// (hide, then show) and a second start without a file.
TEST_F(PlayerWithPlayListTest, BothWindowsComeBackAfterMinimize) {
  // Each way back is a named action, tried in turn on the same pair of windows.
  const std::vector<std::pair<const char*, std::function<void()>>> WaysBack = {
      {"the playlist button", [&] { Click(Player->btnPL); Click(Player->btnPL); }},
      {"a second start", [&] { Player->BringBack(); }},
  };
  for (const auto& [Way, Bring] : WaysBack) {
    SCOPED_TRACE(Way);
    // The list is shown first if it is hidden, so every pass minimises from the same starting
    // state.
    if (Player->btnPL->BitmapIndex() == kPlayListHidden) Click(Player->btnPL);
    ASSERT_TRUE(List->isVisible());
    Click(Player->MinimizeButton);
    ASSERT_TRUE(Player->isMinimized() && List->isMinimized());
    Bring();
    EXPECT_TRUE(List->isVisible());
    EXPECT_FALSE(List->isMinimized());
    EXPECT_EQ(Player->btnPL->BitmapIndex(), kPlayListShown);
    // Only the second start is required to restore the player window itself; for the playlist
    // button, only the list is checked.
    if (std::string(Way) == "a second start") {
      EXPECT_FALSE(Player->isMinimized());
    }
  }
}

// bad.wav holds plain text, so loading it fails. The label shows the short error, and its tooltip
// must begin with that text followed on a new line by the reason.
TEST_F(PlayerWithPlayListTest, TheErrorLabelsTooltipKeepsTheReasonUnderTheMouse) {
  const std::string Bad = (Folder / "bad.wav").string();
  std::ofstream(Bad) << "not a wave file";
  Player->SetDialogRunner([&](TFileDialog& Dialog) {
    Dialog.Files = {Bad};
    return true;
  });
  Click(Player->btnPlay);
  ASSERT_EQ(Player->JSongLabel->text().toStdString(), "Error Reading bad.wav or Device is busy.");
  // Local and global positions are both (3, 3); only the event reaching the label matters here.
  QMouseEvent Move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Player->JSongLabel, &Move);
  const std::string Tip = Player->JSongLabel->toolTip().toStdString();
  EXPECT_EQ(Tip.rfind("Error Reading bad.wav or Device is busy.\nThe file's format is not supported.", 0), 0u) << Tip;
  // The failed load leaves the time display at zero and the sample rate label empty.
  EXPECT_EQ(Player->CTime->Caption(), "0:00      0:00");
  EXPECT_EQ(Player->SampleRate->Caption(), "");
}
