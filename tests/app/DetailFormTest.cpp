/*
 * Tests the song detail window against real files. SetUp swaps the program launcher and the
 * message-box handler for recorders, so each start lands in Started and each message in Shown;
 * TearDown puts the previous handlers back. Each test points a TDetailForm at a scratch copy of a
 * fixture through FFileName and calls FormActivate before reading any field or combo. Saves go
 * through the Save button or SaveClick, and a second form reading the same file checks what
 * reached disk.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/detail/DetailForm.h"
#include "app/detail/LinkLabel.h"
#include "app/tags/SongTag.h"
#include "platform/msgloop/MessageBox.h"
#include "platform/shell/StartProgram.h"
#include "tests/app/TagFixtures.h"
#include "tests/skin/QtApp.h"

namespace {

namespace fs = std::filesystem;

// Records what the window starts and shows instead of starting and showing it.
class DetailFormTest : public ::testing::Test {
 protected:
  // TestApp() comes first so a Qt application exists before any widget is built. If the MP3
  // fixture cannot be made, GTEST_SKIP leaves SetUp after the handlers are already swapped, and
  // TearDown still runs to restore them.
  void SetUp() override {
    TestApp();
    // The recorder returns LaunchWorks at each call, so a test can flip it to make every later
    // start fail.
    FOldLauncher = SetProgramLauncher([this](const std::vector<std::string>& Arguments) {
      Started.push_back(Arguments);
      return LaunchWorks;
    });
    FOldBox = SetMessageBoxHandler([this](const std::string& Text, const std::string& Caption, uint32_t) {
      Shown.push_back(Caption + ": " + Text);
    });
    FSource = UntaggedMp3();
    if (FSource.empty()) GTEST_SKIP() << "lame and sox are needed to make the MP3 fixture";
  }
  void TearDown() override {
    SetProgramLauncher(FOldLauncher);
    SetMessageBoxHandler(FOldBox);
  }
  // Copies the untagged source under Name and writes the full fixture tag in ID3v2.3 form, so each
  // test edits its own file.
  fs::path TaggedCopy(const std::string& Name) {
    const fs::path file = CopyToScratch(FSource, Name);
    WriteFullTag(file, TagLib::ID3v2::v3);
    return file;
  }

  fs::path FSource;
  bool LaunchWorks = true;
  std::vector<std::vector<std::string>> Started;
  std::vector<std::string> Shown;
  // The handlers the Set calls returned; TearDown reinstalls them so later tests see the real
  // launcher and message box.
  TProgramLauncher FOldLauncher;
  TMessageBoxHandler FOldBox;
};

TEST_F(DetailFormTest, ChoosingSlowOnAnUntaggedFileAndSaving) {
  const fs::path file = CopyToScratch(FSource, "detail-plain.mp3");
  TDetailForm form;
  form.FFileName = file.string();
  form.FormActivate();
  EXPECT_TRUE(form.ArtistName->text().isEmpty());
  // An MPEG file's tag takes only the ratings from this window.
  EXPECT_TRUE(form.SongTitle->isReadOnly());
  EXPECT_TRUE(form.ArtistName->isReadOnly());
  for (QComboBox* combo : {form.TempoCombo, form.MoodCombo, form.SituationCombo, form.PreferenceCombo})
    EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_TRUE(form.Save->isEnabled());

  // setCurrentIndex does not emit activated, so the test emits it by hand as a user's choice
  // would.
  form.TempoCombo->setCurrentIndex(3);
  emit form.TempoCombo->activated(3);
  EXPECT_EQ(form.TempoCombo->currentText(), "Slow");
  QTest::mouseClick(form.Save, Qt::LeftButton);
  // The streamed Shown.front() is evaluated only when the expectation fails, which means Shown has
  // an entry.
  EXPECT_TRUE(Shown.empty()) << Shown.front();
  // After a successful save the button stays disabled until another edit.
  EXPECT_FALSE(form.Save->isEnabled());
  // Index 3 must be stored as the number 3 in one user text frame named Tempo.
  EXPECT_EQ(FramesSeenByTagLib(file).count("TXXX [Tempo] 3"), 1u);

  // A fresh form shows the value came from the file and not from the first form; combos never
  // chosen stay at -1.
  TDetailForm again;
  again.FFileName = file.string();
  again.FormActivate();
  EXPECT_EQ(again.TempoCombo->currentText(), "Slow");
  EXPECT_EQ(again.MoodCombo->currentIndex(), -1);
}

// The window works the same on the newer formats' own tags.
TEST_F(DetailFormTest, ShowsAndSavesTheTagsOfAnOpusFile) {
  const fs::path source = fs::path(TARQ_TESTDATA_DIR) / "beets/full.opus";
  if (!fs::exists(source)) GTEST_SKIP() << "no test data at " << source;
  const fs::path file = CopyToScratch(source, "detail-full.opus");
  TDetailForm form;
  form.FFileName = file.string();
  form.FormActivate();
  EXPECT_EQ(form.ArtistName->text(), "the artist");
  EXPECT_TRUE(form.Save->isEnabled());
  // Mood index 2 reads back as Morose, the same text the tagged MP3 fixture shows.
  form.MoodCombo->setCurrentIndex(2);
  emit form.MoodCombo->activated(2);
  QTest::mouseClick(form.Save, Qt::LeftButton);
  EXPECT_TRUE(Shown.empty()) << Shown.front();

  TDetailForm again;
  again.FFileName = file.string();
  again.FormActivate();
  EXPECT_EQ(again.MoodCombo->currentText(), "Morose");
  EXPECT_EQ(again.TempoCombo->currentIndex(), -1);
  EXPECT_EQ(again.ArtistName->text(), "the artist");
}

TEST_F(DetailFormTest, ShowsTheArtistAndOpensItsAddresses) {
  const fs::path file = TaggedCopy("detail-full.mp3");
  TDetailForm form;
  form.FFileName = file.string();
  form.FormActivate();
  EXPECT_EQ(form.ArtistName->text(), "Somebody");
  EXPECT_EQ(form.SongTitle->text(), "T\u00EDtulo");
  EXPECT_EQ(form.ArtistEmail->text(), "me@example.org");
  EXPECT_EQ(form.MoodCombo->currentText(), "Morose");
  EXPECT_EQ(form.PreferenceCombo->currentText(), "Excellent");  // stored text "good" reads as 0

  // Each link label click starts xdg-open with a mailto: or web address; an emptied e-mail field
  // still starts one with a bare mailto:.
  QTest::mouseClick(form.ArtistEmail, Qt::LeftButton);
  QTest::mouseClick(form.ArtistURL, Qt::LeftButton);
  QTest::mouseClick(form.ArtistBuyURL, Qt::LeftButton);
  form.ArtistEmail->clear();
  form.ArtistEmailClick();
  using TArgs = std::vector<std::string>;
  EXPECT_EQ(Started, (std::vector<TArgs>{{"xdg-open", "mailto:me@example.org"},
                                          {"xdg-open", "http://artist.example"},
                                          {"xdg-open", "http://shop.example/cd"},
                                          {"xdg-open", "mailto:"}}));
  EXPECT_TRUE(Shown.empty());

  // With starts failing, each attempt shows one message box instead, and an empty web address is
  // attempted and reported like any other.
  LaunchWorks = false;
  form.ArtistEmailClick();
  form.StartWebBrowser("example.org");
  form.StartWebBrowser("");
  EXPECT_EQ(Shown, (std::vector<std::string>{"Tarq Player: Unable to start mail client",
                                             "Tarq Player: Unable to start web  browser",
                                             "Tarq Player: Unable to start web  browser"}));
}

TEST_F(DetailFormTest, NoSavingForThePlayingSongOrAFileThatCannotBeWritten) {
  const fs::path file = TaggedCopy("detail-current.mp3");
  const std::string original = FileBytes(file);
  TDetailForm form;
  form.FFileName = file.string();
  // FIsCurrent marks the song now playing; Save stays disabled for it even after an edit.
  form.FIsCurrent = true;
  form.FormActivate();
  EXPECT_FALSE(form.Save->isEnabled());
  emit form.TempoCombo->activated(1);
  EXPECT_FALSE(form.Save->isEnabled());

  // Taking away write permission makes the save fail without changing a byte of the file.
  fs::permissions(file, fs::perms::owner_read);
  form.FIsCurrent = false;
  form.FormActivate();
  form.TempoCombo->setCurrentIndex(1);
  form.SaveClick();
  ASSERT_EQ(Shown.size(), 1u);
  // rfind from position 0 can only match at the start, so this checks that the message begins with
  // the error heading.
  EXPECT_EQ(Shown[0].rfind("Internal Error: Error Linking - (218)\n", 0), 0u) << Shown[0];
  EXPECT_NE(Shown[0].find("read-only"), std::string::npos);
  EXPECT_EQ(FileBytes(file), original);

  // A file that has gone: nothing is read and nothing can be saved.
  form.FFileName = (ScratchFolder() / "gone.mp3").string();
  form.FormActivate();
  EXPECT_FALSE(form.Save->isEnabled());
  // FormActivate on a missing file sets FIsCurrent back to true although it was cleared above.
  EXPECT_TRUE(form.FIsCurrent);
  EXPECT_EQ(form.MoodCombo->currentIndex(), -1);
}

TEST_F(DetailFormTest, AutoOpenArtistPagePrefersThePageToBuyTheCD) {
  const fs::path file = TaggedCopy("detail-auto.mp3");
  TDetailForm form;
  // Once AutoGo is ticked, the buy-the-CD address wins over the artist's web page.
  form.AutoOpenArtistPage(file.string());
  EXPECT_TRUE(Started.empty());  // AutoGo not ticked

  form.AutoGo->setChecked(true);
  form.AutoOpenArtistPage(file.string());
  ASSERT_EQ(Started.size(), 1u);
  EXPECT_EQ(Started[0].back(), "http://shop.example/cd");

  form.AutoOpenArtistPage(FSource.string());  // no addresses at all
  EXPECT_EQ(Started.size(), 1u);
}

}  // namespace
