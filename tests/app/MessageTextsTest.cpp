/*
 * Tests where the install folder comes from and how message texts are looked up. Each
 * InstallFolderTest run gets a temporary root named after the process id, removed before and
 * after, and teardown unsets TARQ_PLAYER_HOME so it cannot leak into later tests. The folder comes
 * from TARQ_PLAYER_HOME, its trailing slash dropped, or else from XDG_CONFIG_HOME joined with
 * tarq-player, and is created on demand.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/MessageTexts.h"
#include "platform/shell/InstallFolder.h"

namespace {

class InstallFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FRoot = std::filesystem::temp_directory_path() / ("tarq-home-" + std::to_string(::getpid()));
    std::filesystem::remove_all(FRoot);
  }
  void TearDown() override {
    unsetenv("TARQ_PLAYER_HOME");
    std::filesystem::remove_all(FRoot);
  }
  std::filesystem::path FRoot;
};

TEST_F(InstallFolderTest, ChosenByEnvironmentAndCreated) {
  setenv("TARQ_PLAYER_HOME", (FRoot / "home/").c_str(), 1);
  EXPECT_EQ(GetInstallFolder(), (FRoot / "home").string());
  EXPECT_TRUE(std::filesystem::is_directory(FRoot / "home"));

  unsetenv("TARQ_PLAYER_HOME");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // The old value is copied before setenv, because the pointer getenv returned may not survive the
  // change.
  const std::string saved = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", (FRoot / "config").c_str(), 1);
  EXPECT_EQ(GetInstallFolder(), (FRoot / "config/tarq-player").string());
  if (oldConfig) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");

  // A folder that cannot exist (a file is in the way) gives an empty text, not an error.
  std::filesystem::create_directories(FRoot);
  // A plain file at the chosen path means the folder cannot be created, so GetInstallFolder gives
  // empty text.
  std::ofstream(FRoot / "file") << "x";
  setenv("TARQ_PLAYER_HOME", (FRoot / "file").c_str(), 1);
  EXPECT_EQ(GetInstallFolder(), "");
}

TEST_F(InstallFolderTest, MessageTextsTreatNoneLikeAMissingKey) {
  // A two-letter folder such as /ab gives the bare file name, while /abc gets the file joined to
  // it.
  EXPECT_EQ(MessageFileFor("/ab"), "EMsg.ini");
  EXPECT_EQ(MessageFileFor("/abc"), "/abc/EMsg.ini");

  setenv("TARQ_PLAYER_HOME", FRoot.c_str(), 1);
  EXPECT_EQ(ReadMessageText("Messages", "NoFile"), "");  // no message file at all
  // The value none reads back as empty text, the same result as a key that is not there.
  std::ofstream(FRoot / "EMsg.ini") << "[Messages]\nNoFile=File not found:\nNoFileAsk=none\n";
  EXPECT_EQ(ReadMessageText("Messages", "NoFile"), "File not found:");
  EXPECT_EQ(ReadMessageText("Messages", "NoFileAsk"), "");
  EXPECT_EQ(ReadMessageText("Messages", "Missing"), "");
}

}  // namespace
