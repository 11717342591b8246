/*
 * Drives the player's settings code against a fake player and a temporary folder, covering the
 * first run, stored values, a save and the next load, the song font in the message file, the font
 * size rule, and starting the help page and big player. TFakePlayer stands in for the player:
 * LoadSettings pushes values into it through the setters, and SaveSettings reads them back through
 * the getters. Each test gets a fresh folder from SetUp and loses it in TearDown. Message boxes
 * and program starts go through swappable handlers, which each test sets for its own run and then
 * puts back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "app/settings/FontSettings.h"
#include "app/settings/PlayerSettings.h"
#include "app/settings/SongFont.h"

#include <QFontDatabase>
#include "app/settings/Preferences.h"
#include "app/settings/SpectrumStyle.h"
#include "platform/msgloop/MessageBox.h"
#include "platform/profile/Profile.h"
#include "platform/shell/StartProgram.h"
#include "tests/skin/QtApp.h"

namespace {

namespace fs = std::filesystem;

// The player's side of the settings, as plain values.
struct TFakePlayer : TPlayerSettingsTarget {
  // -1 marks a value that LoadSettings never set.
  int FVolume = -1, FBalance = -1, FStyle = -1;
  bool FStepUp = false;
  int TDSRuns = 0;
  // Bands start at 9, so bands of 0 after a load show that the defaults really were written.
  std::array<int, BandCount> FBands{9, 9, 9, 9, 9, 9, 9};
  bool FRepeat = false;
  std::string FName = "Untitled.pl";
  std::vector<std::string> FItems;

  int Volume() const override { return FVolume; }
  void SetVolume(int V) override { FVolume = V; }
  int Balance() const override { return FBalance; }
  void SetBalance(int B) override { FBalance = B; }
  int BandGain(int Band) const override { return FBands[Band]; }
  void SetBandGain(int Band, int Gain) override { FBands[Band] = Gain; }
  int SpectrumStyle() const override { return FStyle; }
  // Records the step-up flag of the chosen style, so the tests can check what a stored style
  // implies.
  void SelectSpectrumStyle(int Style) override {
    FStyle = Style;
    FStepUp = SpectrumStyleFor(Style).StepUpDecay;
  }
  // Counts calls, so the tests can see whether a stored TDS value ran it.
  void RunTDS() override { ++TDSRuns; }
  bool SurroundOn() const override { return false; }
  bool RepeatOn() const override { return FRepeat; }
  std::string PlayListName() const override { return FName; }
  std::vector<std::string> PlayListItems() const override { return FItems; }
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test programs that run at the same time apart; remove_all
    // clears anything a crashed run left.
    FFolder = fs::temp_directory_path() / ("tarq-settings-" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
  }
  void TearDown() override { fs::remove_all(FFolder); }
  // Replaces the whole of player.ini with Text.
  void WriteSettings(const std::string& Text) { std::ofstream(FFolder / "player.ini") << Text; }
  std::string Folder() const { return FFolder.string(); }
  fs::path FFolder;
};

// No player.ini exists yet, so every value comes from the defaults.
TEST_F(SettingsTest, FirstRunGivesTheDefaults) {
  TFakePlayer player;
  LoadSettings(player, Folder());
  EXPECT_EQ(player.FVolume, 16384);
  EXPECT_EQ(player.FBalance, 0);
  EXPECT_EQ(player.FBands, (std::array<int, BandCount>{}));
  EXPECT_STREQ(SpectrumStyleFor(player.FStyle).Caption, "Bar");
  EXPECT_FALSE(player.FStepUp);
  EXPECT_EQ(player.TDSRuns, 0);
  // Loading alone does not create the file.
  EXPECT_FALSE(fs::exists(FFolder / "player.ini"));

  // An unknown folder reads and writes nothing.
  TFakePlayer untouched;
  // An empty folder name leaves every sentinel as it was and makes a save fail.
  LoadSettings(untouched, "");
  EXPECT_EQ(untouched.FVolume, -1);
  EXPECT_FALSE(SaveSettings(untouched, ""));
}

// Each case writes a one-line file and loads it into a new player.
TEST_F(SettingsTest, StoredValuesSelectStylesAndBands) {
  struct TCase {
    const char* Text;
    const char* Caption;
    bool StepUp;
  } cases[] = {
      {"Spectrum=5", "Scroll", true}, {"Spectrum=9", "Bar", false}, {"Spectrum=-1", "Bar", false},
      {"Spectrum=0", "Dot", false},   {"Spectrum=4", "Peak", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    WriteSettings(std::string("[Setting]\n") + c.Text + "\n");
    TFakePlayer player;
    LoadSettings(player, Folder());
    EXPECT_STREQ(SpectrumStyleFor(player.FStyle).Caption, c.Caption);
    EXPECT_EQ(player.FStepUp, c.StepUp);
  }

  // The keys run the other way from the array: eq7 goes to band 0 and eq1 to band 6.
  WriteSettings("[Setting]\neq7=-5\neq1=12\nTDS=1\nVolume=100\nBalance=-300\n");
  TFakePlayer player;
  LoadSettings(player, Folder());
  EXPECT_EQ(player.FBands[0], -5);  // 64 Hz
  EXPECT_EQ(player.FBands[6], 12);  // 16.5 kHz
  EXPECT_EQ(player.FBands[3], 0);
  // TDS=1 runs it exactly once during the load.
  EXPECT_EQ(player.TDSRuns, 1);
  EXPECT_EQ(player.FVolume, 100);
  EXPECT_EQ(player.FBalance, -300);
}

TEST_F(SettingsTest, WhatIsSavedAtCloseIsReadAtTheNextStart) {
  TFakePlayer closing;
  closing.FVolume = 40000;
  closing.FBalance = -986;
  closing.FBands = {-5, 1, 2, 3, 4, 5, 16};
  closing.FStyle = 5;
  closing.FRepeat = true;
  closing.FName = "Road trip.pl";
  closing.FItems = {"/music/a b.mp3", "D:\\Track03.cda", "/music/c=d.mp3"};
  // A longer list from an earlier run must not survive a shorter one.
  WriteSettings("[File]\nCount=5\n0=x\n1=x\n2=x\n3=old\n4=old\n");
  // The save has to rewrite the old [File] section, not add to it.
  ASSERT_TRUE(SaveSettings(closing, Folder()));

  const std::string file = (FFolder / "player.ini").string();
  // Keys come back in the order the save writes them.
  EXPECT_EQ(GetPrivateProfileKeys("Setting", file),
            (std::vector<std::string>{"Volume", "Balance", "Repeat", "eq1", "eq2", "eq3", "eq4", "eq5", "eq6",
                                      "eq7", "Spectrum", "TDS", "PLName"}));
  EXPECT_EQ(GetPrivateProfileString("Setting", "eq7", "", file), "-5");
  EXPECT_EQ(GetPrivateProfileString("Setting", "Repeat", "", file), "1");
  EXPECT_EQ(GetPrivateProfileString("Setting", "TDS", "", file), "0");
  EXPECT_EQ(GetPrivateProfileString("Setting", "PLName", "", file), "Road trip.pl");
  // Only Count and the three current items are left; the stale items 3 and 4 are gone.
  EXPECT_EQ(GetPrivateProfileKeys("File", file), (std::vector<std::string>{"Count", "0", "1", "2"}));
  // A value holding '=' is read back whole, not cut at the sign.
  EXPECT_EQ(GetPrivateProfileString("File", "2", "", file), "/music/c=d.mp3");

  TFakePlayer starting;
  LoadSettings(starting, Folder());
  EXPECT_EQ(starting.FVolume, 40000);
  EXPECT_EQ(starting.FBalance, -986);
  EXPECT_EQ(starting.FBands, closing.FBands);
  EXPECT_EQ(starting.FStyle, 5);
  // Style 5 brings step-up with it on load, as the table of cases above expects.
  EXPECT_TRUE(starting.FStepUp);
}

TEST_F(SettingsTest, SongFontFromTheMessageFile) {
  const std::string messages = (FFolder / "EMsg.ini").string();
  const TSongFont defaults = LoadFontSettings(messages);  // no file at all
  EXPECT_EQ(defaults.Color, 65280);
  EXPECT_EQ(defaults.Name, "ＭＳ 明朝");
  EXPECT_EQ(defaults.Height, -11);
  EXPECT_EQ(defaults.Pitch, 0);
  EXPECT_EQ(defaults.Size, 8);

  std::ofstream(messages) << "[Messages]\nNoFile=x\n[Player]\nSSize=12\nName=DejaVu Sans\nColor=255\n";
  const TSongFont stored = LoadFontSettings(messages);
  // SSize=12 is stored, but the loaded size is 9, which is within the font size rule.
  EXPECT_EQ(stored.Size, 9);
  EXPECT_EQ(stored.Name, "DejaVu Sans");
  EXPECT_EQ(stored.Color, 255);

  TSongFont changed = stored;
  changed.Size = 7;
  changed.Pitch = 1;
  ASSERT_TRUE(SaveFontSettings(messages, changed));
  EXPECT_EQ(LoadFontSettings(messages).Size, 7);
  EXPECT_EQ(LoadFontSettings(messages).Pitch, 1);
  // The save changes only the font keys and leaves the rest of the message file as it was.
  EXPECT_EQ(GetPrivateProfileString("Messages", "NoFile", "", messages), "x");  // the rest is kept
}

TEST_F(SettingsTest, AMissingFontFallsBackToTheDefaultFamily) {
  // QFont and QApplication::font need the application object to exist.
  TestApp();
  TSongFont font;
  font.Name = "No Such Font Family 12345";
  font.Size = 7;
  const QFont missing = ToQFont(font);
  EXPECT_EQ(missing.family(), QApplication::font().family());
  EXPECT_EQ(missing.pointSize(), 7);

  // An installed family is kept.
  for (const QString& family : QFontDatabase::families()) {
    if (family == QApplication::font().family()) continue;
    font.Name = family.toStdString();
    EXPECT_EQ(ToQFont(font).family(), family);
    break;
  }

  // The colour is not part of a QFont, so it is passed in separately.
  const TSongFont back = FromQFont(missing, 255);
  EXPECT_EQ(back.Size, 7);
  EXPECT_EQ(back.Color, 255);
  EXPECT_EQ(back.Height, -9);  // 7 points at 96 dots per inch
}

TEST_F(SettingsTest, FontsOfTenPointsAreRefusedWithTheRule) {
  std::vector<std::string> shown;
  // The handler collects each box as "Caption: Text" in place of showing it; the old one is kept
  // so it can be put back.
  TMessageBoxHandler old = SetMessageBoxHandler(
      [&](const std::string& Text, const std::string& Caption, uint32_t) { shown.push_back(Caption + ": " + Text); });
  // 9 is accepted with no box, and 10 is refused with exactly one.
  EXPECT_TRUE(CheckFontSize(9));
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(CheckFontSize(10));
  SetMessageBoxHandler(old);
  EXPECT_EQ(shown, (std::vector<std::string>{"Tarq Player: Please select the font size less than 9."}));
}

TEST_F(SettingsTest, HelpPageAndBigPlayerAreFoundInTheFolder) {
  std::vector<std::vector<std::string>> started;
  TProgramLauncher old = SetProgramLauncher([&](const std::vector<std::string>& Arguments) {
    started.push_back(Arguments);
    return true;
  });
  // BROWSER is a command line with %s; it is split at the blanks, and %s is replaced by the path
  // of the help page.
  setenv("BROWSER", "my-browser --new-tab %s", 1);
  EXPECT_TRUE(OpenHelpPage(Folder()));
  // With no folder, nothing is started: the launcher sees only the first call.
  EXPECT_FALSE(OpenHelpPage(""));
  unsetenv("BROWSER");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"my-browser", "--new-tab", Folder() + "/Help/help.html"}));

  // Nothing named TarqPlayer is in the folder yet.
  EXPECT_FALSE(BigPlayerAvailable(Folder()));
  EXPECT_FALSE(BigPlayerAvailable(""));
  std::ofstream(FFolder / "TarqPlayer") << "#!/bin/sh\n";
  // The file must be executable before it counts as available.
  fs::permissions(FFolder / "TarqPlayer", fs::perms::owner_all);
  EXPECT_TRUE(BigPlayerAvailable(Folder()));
  EXPECT_TRUE(StartBigPlayer(Folder()));
  EXPECT_EQ(started.back(), (std::vector<std::string>{Folder() + "/TarqPlayer"}));
  // Puts back the real launcher, so later tests start real programs again.
  SetProgramLauncher(old);
}

}  // namespace
