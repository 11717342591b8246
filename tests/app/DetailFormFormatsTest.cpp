// The detail window on the tagged formats other than MP3: the title, artist and ratings the user
// changes reach the file's own tag, the decoded samples stay exactly as they were, and a save
// that cannot be made says so and leaves every byte of the file alone.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include "SmallDisk.h"
#include "TagFixtures.h"
#include "app/detail/DetailForm.h"
#include "platform/msgloop/MessageBox.h"
#include "tests/skin/QtApp.h"
#include "tests/support/CodecSamples.h"

namespace {

namespace fs = std::filesystem;

struct TFormat {
  const char* Name;     // the fixture's file name
  const char* Encoder;  // makes OUT from the wave file IN; nullptr: Source is taken instead
  const char* Source = nullptr;  // a file of the shared test data, for formats Debian cannot encode
};

const TFormat kFormats[] = {
    {"song.flac", "flac -s -o OUT IN"},
    {"song.oga", "flac -s --ogg -o OUT IN"},
    {"song.ogg", "oggenc -Q -o OUT IN"},
    {"song.opus", "opusenc --quiet IN OUT"},
    {"song.wv", "wavpack -q IN -o OUT"},
    {"aac.m4a", "ffmpeg -v error -i IN -c:a aac -b:a 96k OUT"},
    {"alac.m4a", "ffmpeg -v error -i IN -c:a alac OUT"},
    {"song.wma", "ffmpeg -v error -i IN -c:a wmav2 OUT"},
    {"song.aiff", "sox IN OUT"},
    {"song.ape", nullptr, "beets/full.ape"},
};

std::string Quoted(const fs::path& Path) { return "'" + Path.string() + "'"; }

// A fresh copy of the format's fixture under Name, or an empty path with the reason in Why. The
// fixtures are made once per run from one second of a stereo sweep.
fs::path FixtureCopy(const TFormat& Format, const fs::path& Folder, std::string& Why) {
  const fs::path made = ScratchFolder() / "formats" / Format.Name;
  if (Format.Encoder == nullptr) {
    const fs::path source = fs::path(TARQ_TESTDATA_DIR) / Format.Source;
    if (!fs::exists(source)) {
      Why = "no test data at " + source.string();
      return {};
    }
    if (!fs::exists(made)) {
      fs::create_directories(made.parent_path());
      fs::copy_file(source, made);
    }
  } else if (!fs::exists(made)) {
    fs::create_directories(made.parent_path());
    const fs::path wav = ScratchFolder() / "formats" / "sweep.wav";
    std::string command = Format.Encoder;
    command.replace(command.find("OUT"), 3, Quoted(made));
    command.replace(command.find("IN"), 2, Quoted(wav));
    const std::string synth = "sox -R -n -r 44100 -c 2 -b 16 " + Quoted(wav) + " synth 1 sine 200-8000 vol 0.5";
    if ((!fs::exists(wav) && std::system((synth + " 2>/dev/null").c_str()) != 0) ||
        std::system((command + " 2>/dev/null").c_str()) != 0) {
      Why = "could not run `" + command + "`: scripts/install-deps installs the encoders";
      return {};
    }
  }
  fs::create_directories(Folder);
  const fs::path copy = Folder / Format.Name;
  fs::remove(copy);
  fs::copy_file(made, copy);
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
  return copy;
}

// Key by key, as a keyboard sends them; QTest::keyClicks takes only ASCII.
void TypeText(QWidget* Widget, const char* Utf8) {
  for (const QChar c : QString::fromUtf8(Utf8))
    QTest::sendKeyEvent(QTest::Click, Widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

std::vector<int16_t> Decoded(const fs::path& File) {
  const codectest::TDecoded decoded = codectest::DecodeFile(File.string());
  EXPECT_TRUE(decoded.Ok) << decoded.Error;
  return decoded.Samples;
}

class DetailFormFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    FOldBox = SetMessageBoxHandler([this](const std::string& Text, const std::string& Caption, uint32_t) {
      Shown.push_back(Caption + ": " + Text);
    });
  }
  void TearDown() override { SetMessageBoxHandler(FOldBox); }

  // Opens the window on File and types a new title and artist and picks two ratings, as a user.
  void EditInWindow(TDetailForm& Form, const fs::path& File) {
    Form.FFileName = File.string();
    Form.FormActivate();
    for (QLineEdit* edit : {Form.SongTitle, Form.ArtistName}) {
      EXPECT_FALSE(edit->isReadOnly());
      edit->selectAll();
    }
    TypeText(Form.SongTitle, kTitle);
    TypeText(Form.ArtistName, kArtist);
    Form.TempoCombo->setCurrentIndex(3);
    emit Form.TempoCombo->activated(3);
    Form.MoodCombo->setCurrentIndex(2);
    emit Form.MoodCombo->activated(2);
    EXPECT_TRUE(Form.Save->isEnabled());
  }

  static constexpr const char* kTitle = "Neuer Titel \xE2\x80\x93 1";
  static constexpr const char* kArtist = "K\xC3\xBCnstler";
  std::vector<std::string> Shown;
  TMessageBoxHandler FOldBox;
};

TEST_F(DetailFormFormats, SavesTitleArtistAndRatingsAndNoSampleChanges) {
  for (const TFormat& format : kFormats) {
    SCOPED_TRACE(format.Name);
    std::string why;
    const fs::path file = FixtureCopy(format, ScratchFolder() / "saves", why);
    if (file.empty()) {
      if (format.Encoder == nullptr) continue;  // shared test data is optional
      ADD_FAILURE() << why;
      continue;
    }
    const std::vector<int16_t> before = Decoded(file);
    ASSERT_FALSE(before.empty());

    TDetailForm form;
    EditInWindow(form, file);
    QTest::mouseClick(form.Save, Qt::LeftButton);
    EXPECT_TRUE(Shown.empty()) << Shown.front();
    Shown.clear();
    EXPECT_FALSE(form.Save->isEnabled());

    {
      const TagLib::FileRef written(file.c_str(), false);
      ASSERT_FALSE(written.isNull());
      EXPECT_EQ(written.tag()->title().to8Bit(true), kTitle);
      EXPECT_EQ(written.tag()->artist().to8Bit(true), kArtist);
    }
    TDetailForm again;
    again.FFileName = file.string();
    again.FormActivate();
    EXPECT_EQ(again.SongTitle->text().toStdString(), kTitle);
    EXPECT_EQ(again.ArtistName->text().toStdString(), kArtist);
    EXPECT_EQ(again.TempoCombo->currentText(), "Slow");
    EXPECT_EQ(again.MoodCombo->currentText(), "Morose");
    EXPECT_EQ(again.SituationCombo->currentIndex(), -1);

    // A later save of a rating alone keeps the title and artist the window did not change.
    again.PreferenceCombo->setCurrentIndex(1);
    emit again.PreferenceCombo->activated(1);
    again.SaveClick();
    EXPECT_TRUE(Shown.empty()) << Shown.front();
    const TSongTag after = ReadSongTag(file.string()).Tag;
    EXPECT_EQ(after.Title.value_or(""), kTitle);
    EXPECT_EQ(after.ArtistName, kArtist);
    EXPECT_EQ(after.Ratings, (TRatings{3, 2, NoRating, 1}));

    EXPECT_EQ(Decoded(file), before) << "a decoded sample changed";
  }
}

// On a read-only disk: the window's usual message, with the reason, and the file untouched.
TEST_F(DetailFormFormats, AFailedSaveSaysWhyAndKeepsEveryByte) {
  TSmallDisk disk(ScratchFolder() / "read-only-disk");
  if (!disk.Mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  std::vector<std::pair<fs::path, std::string>> files;
  for (const TFormat& format : kFormats) {
    std::string why;
    const fs::path file = FixtureCopy(format, disk.Path(), why);
    if (!file.empty()) files.emplace_back(file, FileBytes(file));
  }
  ASSERT_FALSE(files.empty());
  ASSERT_TRUE(disk.MakeReadOnly());
  for (const auto& [file, original] : files) {
    SCOPED_TRACE(file.string());
    TDetailForm form;
    EditInWindow(form, file);
    form.SaveClick();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].rfind("Internal Error: Error Linking - (218)\n", 0), 0u) << Shown[0];
    EXPECT_NE(Shown[0].find("read-only"), std::string::npos) << Shown[0];
    EXPECT_TRUE(form.Save->isEnabled()) << "the changes are still there to save";
    EXPECT_EQ(FileBytes(file), original);
    Shown.clear();
  }
}

}  // namespace
