// Starting where the user left off: the arguments as items, the last run's list, the windows'
// places, and where the playlist window goes on the very first start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <QGuiApplication>
#include <QScreen>

#include "app/CommandLineItems.h"
#include "app/LastSession.h"
#include "app/PlayList.h"
#include "app/settings/WindowPlaces.h"
#include "tests/app/PlayListDoubles.h"
#include "tests/app/QtApp.h"

// Each argument is resolved against "/home/u/music". Relative names are joined to that folder,
// with "./" and "../" resolved. Absolute and drive paths are kept as written. A leading dash is
// treated as part of a name, not an option. A "#3" suffix is kept. A file URL becomes a plain
// path, with "%20" decoded to a space.
TEST(CommandLineItemsTest, EachArgumentIsOneItemResolvedWhereItWasGiven) {
  struct TCase {
    const char* Argument;
    const char* Item;
  };
  const TCase Cases[] = {
      {"song.mp3", "/home/u/music/song.mp3"},
      {"two words.mp3", "/home/u/music/two words.mp3"},
      {"./a.wav", "/home/u/music/a.wav"},
      {"../b.wav", "/home/u/b.wav"},
      {"-style.mp3", "/home/u/music/-style.mp3"},
      {"/elsewhere/c.flac", "/elsewhere/c.flac"},
      {"D:\\Track03.cda", "D:\\Track03.cda"},
      {"album.cue#3", "/home/u/music/album.cue#3"},
      {"file:///srv/x%20y.ogg", "/srv/x y.ogg"},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(CommandLineItems({Case.Argument}, "/home/u/music"), std::vector<std::string>{Case.Item}) << Case.Argument;
  // The folder "/m" has no trailing slash, so this also checks that joining adds exactly one
  // separator.
  EXPECT_EQ(CommandLineItems({"b.mp3", "", "a.mp3"}, "/m"), (std::vector<std::string>{"/m/b.mp3", "/m/a.mp3"}))
      << "in the order given, empty arguments dropped";
}

// FirstAppended compares the list before and after the hand-over. When the old items begin the new
// list, it gives the index of the first new one: 1 for {"a"} then {"a","b","c"}, and 0 from an
// empty list. It gives nothing when the list was replaced or nothing was added.
TEST(CommandLineItemsTest, WhereHandedOverItemsStart) {
  using V = std::vector<std::string>;
  EXPECT_EQ(FirstAppended({"a"}, {"a", "b", "c"}), 1);
  EXPECT_EQ(FirstAppended({}, {"b"}), 0);
  EXPECT_EQ(FirstAppended({"a", "b"}, V{"x", "y", "z"}), std::nullopt) << "replaced by a playlist";
  EXPECT_EQ(FirstAppended({"a"}, {"a"}), std::nullopt) << "nothing added";
}

// The player is 309x118 and the list 389x409. The screens include one whose origin is offset to
// (100,30) and one only 480 high. On that one, 118+409 > 480, so the windows can only stay apart
// side by side (309+389 = 698 < 800).
TEST(WindowPlacesTest, FirstStartKeepsThePlayListOffThePlayer) {
  const QSize Player(309, 118), List(389, 409);
  for (const QRect Screen : {QRect(0, 0, 800, 600), QRect(0, 0, 1920, 1080), QRect(100, 30, 1024, 738),
                             QRect(0, 0, 800, 480)}) {
    const TWindowPlaces Places = FirstPlaces(Player, List, Screen);
    ASSERT_TRUE(Places.Player && Places.PlayList);
    const QRect P(*Places.Player, Player), L(*Places.PlayList, List);
    EXPECT_FALSE(P.intersects(L)) << Screen.width() << "x" << Screen.height();
    EXPECT_TRUE(Screen.contains(P)) << Screen.width() << "x" << Screen.height();
    EXPECT_TRUE(Screen.contains(L)) << Screen.width() << "x" << Screen.height();
  }
  const QRect Large(0, 0, 1920, 1080);
  // The allowance of 2 pixels in Manhattan length absorbs rounding when halving odd sizes such as
  // 309 and 118.
  EXPECT_LE((QRect(*FirstPlaces(Player, List, Large).Player, Player).center() - Large.center()).manhattanLength(), 2)
      << "where the list fits beside it, the player stays in the middle";
  // A screen too small for both: each stays on it, and the list covers what it must.
  const TWindowPlaces Tiny = FirstPlaces(Player, List, QRect(0, 0, 640, 440));
  // On 640x440 the windows fit neither side by side (698 > 640) nor stacked (527 > 440), so only
  // containment is checked here, not separation.
  EXPECT_TRUE(QRect(0, 0, 640, 440).contains(QRect(*Tiny.PlayList, List)));
  EXPECT_TRUE(QRect(0, 0, 640, 440).contains(QRect(*Tiny.Player, Player)));
}

TEST(WindowPlacesTest, APlaceOffTheScreenComesBackOntoIt) {
  const QRect Screen(0, 0, 800, 600);
  const QSize Size(389, 409);
  EXPECT_EQ(KeepOnScreen({100, 50}, Size, Screen), QPoint(100, 50)) << "on the screen: unchanged";
  // For 389x409 on 800x600, the clamp lands at (800-389, 600-409) = (411,191), the furthest place
  // where the whole window still fits.
  EXPECT_EQ(KeepOnScreen({1500, 900}, Size, Screen), QPoint(411, 191)) << "a larger screen that has gone";
  EXPECT_EQ(KeepOnScreen({-400, -20}, Size, Screen), QPoint(0, 0));
  EXPECT_EQ(KeepOnScreen({10, 10}, QSize(1000, 700), Screen), QPoint(0, 0)) << "larger than the screen";
}

namespace {

// Each test gets a folder named by the process id, and TARQ_PLAYER_HOME is pointed at it. The
// settings read and written by the code under test therefore land there, and TearDown removes it.
class LastSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() / ("tarq-last-session-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    setenv("TARQ_PLAYER_HOME", Folder.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  // The stream opens player.ini without the append flag, so each call replaces the whole file
  // rather than adding to it.
  void WriteSettings(const std::string& Text) { std::ofstream(Folder / "player.ini") << Text; }
  // A playlist window beside a stand-in for the player window of the player's size.
  std::unique_ptr<TPlayList> MakeList() {
    PlayerWindow.resize(309, 118);
    return std::make_unique<TPlayList>(Player, Detail);
  }
  // Members are initialised in declaration order, so App must stay above PlayerWindow and the
  // fakes for the application to exist first.
  QApplication& App = TestApp();  // before any widget
  std::filesystem::path Folder;
  TFakePlayer Player;
  TFakeDetail Detail;
  QWidget PlayerWindow;
};

}  // namespace

TEST_F(LastSessionTest, TheLastListTheRepeatAndThePlacesComeBack) {
  const std::string A = (Folder / "a.mp3").string(), B = (Folder / "b b.wav").string();
  // The second path holds a space, so this checks that a value is read to the end of its line.
  WriteSettings("[Setting]\nRepeat=1\n[File]\nCount=2\n0=" + A + "\n1=" + B +
                "\n[Window]\nPlayerLeft=40\nPlayerTop=30\nPlayListLeft=400\nPlayListTop=20\n");
  const std::unique_ptr<TPlayList> Made = MakeList();
  TPlayList& List = *Made;
  RestoreLastSession(PlayerWindow, List, Folder.string(), true);
  EXPECT_EQ(List.Items(), (std::vector<std::string>{A, B}));
  EXPECT_TRUE(List.RepeatOn());
  EXPECT_EQ(PlayerWindow.pos(), QPoint(40, 30));
  EXPECT_EQ(List.pos(), QPoint(400, 20));
  // A start with a file keeps its own list; the rest comes back all the same.
  const std::unique_ptr<TPlayList> Other = MakeList();
  // Passing false restores the settings and places but not the items; repeat still comes back from
  // the same file.
  RestoreLastSession(PlayerWindow, *Other, Folder.string(), false);
  EXPECT_TRUE(Other->Items().empty());
  EXPECT_TRUE(Other->RepeatOn());
}

TEST_F(LastSessionTest, WhatTheFileSectionHolds) {
  struct TCase {
    const char* Settings;
    std::vector<std::string> Items;
  };
  // Across these cases the result holds at most Count items and at most the entries actually
  // present. A key beyond Count is ignored, and a negative Count yields nothing.
  const TCase Cases[] = {
      {"", {}},
      {"[File]\nCount=0\n", {}},
      {"[File]\nCount=3\n0=/m/a.mp3\n1=/m/b.mp3\n", {"/m/a.mp3", "/m/b.mp3"}},  // says more than it holds
      {"[File]\nCount=1\n0=/m/a.mp3\n1=/m/stale.mp3\n", {"/m/a.mp3"}},          // a longer list's tail
      {"[File]\nCount=-4\n0=/m/a.mp3\n", {}},
      {"[File]\nCount=99999999\n0=/m/a.mp3\n", {"/m/a.mp3"}},
  };
  for (const TCase& Case : Cases) {
    WriteSettings(Case.Settings);
    EXPECT_EQ(LastRunItems(Folder.string()), Case.Items) << Case.Settings;
  }
  // An empty folder name gives an empty list, however the scratch player.ini reads.
  EXPECT_TRUE(LastRunItems("").empty()) << "no installation folder";
}

TEST_F(LastSessionTest, PlacesAreSavedAndTheFirstStartPlacesTheListBesideThePlayer) {
  const std::unique_ptr<TPlayList> Made = MakeList();
  TPlayList& List = *Made;
  // No player.ini has been written yet, so this exercises the first-start placement.
  RestoreLastSession(PlayerWindow, List, Folder.string(), true);
  EXPECT_FALSE(QRect(PlayerWindow.pos(), PlayerWindow.size()).intersects(QRect(List.pos(), List.size())));
  PlayerWindow.move(12, 34);
  List.move(56, 78);
  // The places are saved and then read back through LoadWindowPlaces, checking that the two calls
  // agree on the keys.
  RememberWindowPlaces(PlayerWindow, List, Folder.string());
  const TWindowPlaces Saved = LoadWindowPlaces(Folder.string());
  EXPECT_EQ(Saved.Player, QPoint(12, 34));
  EXPECT_EQ(Saved.PlayList, QPoint(56, 78));
}

TEST_F(LastSessionTest, AWindowLeftOnAScreenThatHasGoneComesOntoTheMainOne) {
  // The player was on a second screen; the playlist window hung over the main screen's edge.
  WriteSettings("[Window]\nPlayerLeft=3000\nPlayerTop=2000\nPlayListLeft=600\nPlayListTop=10\n");
  const std::unique_ptr<TPlayList> Made = MakeList();
  TPlayList& List = *Made;
  RestoreLastSession(PlayerWindow, List, Folder.string(), false);
  const QRect Main = QGuiApplication::primaryScreen()->availableGeometry();
  // The test stops here rather than passing wrongly if the main screen reaches x=3000, where the
  // player's saved place would still be visible.
  ASSERT_LT(Main.right(), 3000) << "the test needs a main screen smaller than that";
  EXPECT_TRUE(Main.contains(QRect(PlayerWindow.pos(), PlayerWindow.size())));
  // Unlike KeepOnScreen, restoring leaves the list alone even though 600+389 passes an 800-wide
  // screen; only the player, wholly off every screen, is moved.
  EXPECT_EQ(List.pos(), QPoint(600, 10)) << "a corner still on a screen is where the user put it";
}
