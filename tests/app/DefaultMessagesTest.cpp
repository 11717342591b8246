/*
 * Tests the message file the player writes on its first start, and how tooltips are loaded from a
 * file that already exists. The fixture points TARQ_PLAYER_HOME at a temporary folder and empties
 * that folder before and after each test. Each test therefore starts with no EMsg.ini.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <filesystem>
#include <fstream>

#include "QtApp.h"
#include "app/DefaultMessages.h"
#include "app/MessageTexts.h"
#include "app/Tooltips.h"
#include "platform/profile/Profile.h"

namespace {

struct DefaultMessagesTest : ::testing::Test {
  // The process id keeps test processes that run at the same time out of each other's folders.
  std::filesystem::path Home =
      std::filesystem::temp_directory_path() / ("tarq-defaults-" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::remove_all(Home);
    setenv("TARQ_PLAYER_HOME", Home.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TARQ_PLAYER_HOME");
    std::filesystem::remove_all(Home);
  }
};

TEST_F(DefaultMessagesTest, FirstStartWritesEveryHintAndMessage) {
  EnsureDefaultMessageFile();
  ASSERT_TRUE(std::filesystem::exists(Home / "EMsg.ini"));
  // Each tooltip text must be non-empty and must read back from the file exactly as the table has
  // it.
  for (auto table : {PlayerTooltipTexts(), PlaylistTooltipTexts()})
    for (const TMessageEntry& entry : table) {
      EXPECT_FALSE(std::string(entry.Text).empty()) << entry.Key;
      EXPECT_EQ(ReadMessageText("Tooltips", entry.Key), entry.Text) << entry.Key;
    }
  for (const TMessageEntry& entry : MessageTexts()) EXPECT_EQ(ReadMessageText("Messages", entry.Key), entry.Text);

  // The hints the windows store, word for word.
  const struct {
    const char* Key;
    const char* Text;
  } Stored[] = {{"previous", "Previous song"}, {"play", "Play"}, {"stop", "Stop"}, {"next", "Next song"},
                {"pl", "open play list editor"}, {"eject", "Add songs"}, {"TDS", "True Dimensional Sound"},
                {"option", "Right click for more visual options"}, {"min", "Minimize"}, {"close", "Close"},
                {"lengthOrder", "Sort play list by length"}};
  for (const auto& S : Stored) EXPECT_EQ(ReadMessageText("Tooltips", S.Key), S.Text) << S.Key;
  // The Tooltips section holds exactly as many keys as the two tables have entries together.
  EXPECT_EQ(GetPrivateProfileKeys("Tooltips", (Home / "EMsg.ini").string()).size(),
            PlayerTooltipTexts().size() + PlaylistTooltipTexts().size());
  EXPECT_EQ(ReadMessageText("Messages", "NotValidMedia"), "Not a valid media file.");
  EXPECT_EQ(ReadMessageText("Messages", "ErrorID3Link"), "Error Linking - (218)");
}

TEST_F(DefaultMessagesTest, ATranslatedFileIsLeftAloneAndNoneRemovesAHint) {
  std::filesystem::create_directories(Home);
  std::ofstream(Home / "EMsg.ini") << "[Tooltips]\nplay=Abspielen\nstop=none\n";
  TestApp();
  QLabel play, stop, pause;
  stop.setToolTip("stored");
  pause.setToolTip("stored");
  // "none" clears a tooltip, and a key the file lacks also clears the stored one.
  LoadTooltips({{"play", &play}, {"stop", &stop}, {"pause", &pause}});
  EXPECT_EQ(play.toolTip(), "Abspielen");
  EXPECT_EQ(stop.toolTip(), "");
  EXPECT_EQ(pause.toolTip(), "");  // missing from the translation
  std::ifstream in(Home / "EMsg.ini");
  // Loading leaves the translated file byte for byte as it was and does not add the missing keys.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Tooltips]\nplay=Abspielen\nstop=none\n");
}

}  // namespace
