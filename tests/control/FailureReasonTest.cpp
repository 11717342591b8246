// What the error label's tooltip says failed, and that nothing of the failed song stays shown.
#include <fstream>

#include "control/FailureReason.h"
#include "tests/control/ControllerFixture.h"

namespace {

// One failure case: whether the song file exists, the component's text, whether the failure came
// during loading rather than playing, and the kind it must be classed as.
struct TFailure {
  const char* Name;
  bool FileThere;
  const char* Detail;
  bool WhileLoading;
  TFailureKind Kind;
};

// Some details carry "\n\r" breaks; the description must drop the carriage returns but keep a line
// break before the component's own words.
const TFailure kFailures[] = {
    {"MissingFile", false, "cannot open", true, fkFileMissing},
    {"UnreadableFormat", true, "Not a valid audio file", true, fkFormatNotSupported},
    {"DeviceInUse", true, "WaveOutOpen:\n\rThe specified device is already in use. Wait until it is free, and then try again.",
     false, fkDeviceBusy},
    {"AlsaBusy", true, "Device or resource busy", false, fkDeviceBusy},
    {"NoDevice", true, "WaveOutOpen:\n\rA device ID has been used that is out of range for your system.", false,
     fkNoSoundCard},
    {"NoDriver", true, "There is no driver installed on your system.", false, fkNoSoundCard},
    {"SomethingElse", true, "the disk went away", false, fkOther},
};

class FailureKindTest : public ControllerTest, public ::testing::WithParamInterface<TFailure> {};

TEST_P(FailureKindTest, IsToldInWordsAUserActsOn) {
  const TFailure& Case = GetParam();
  // The file's existence is one input to the classification, so the case picks between a written
  // wave and a path that is never created.
  const std::string Name = Case.FileThere ? Wave("song.wav") : Missing("song.wav");
  EXPECT_EQ(ClassifyFailure(Name, Case.Detail, Case.WhileLoading), Case.Kind);
  const std::string Text = DescribeFailure(Name, Case.Detail, Case.WhileLoading);
  EXPECT_EQ(Text.find('\r'), std::string::npos) << "one line per thought: " << Text;
  // At least one newline must remain, so the explanation and the component's text sit on separate
  // lines.
  EXPECT_NE(Text.find("\n"), std::string::npos) << "the component's own words follow: " << Text;
}

// The last argument names each instance after its Name field, for example
// Cases/FailureKindTest.IsToldInWordsAUserActsOn/AlsaBusy.
INSTANTIATE_TEST_SUITE_P(Cases, FailureKindTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<TFailure>& Info) { return std::string(Info.param.Name); });

}  // namespace

TEST_F(ControllerTest, AnOutputErrorSaysWhyAndClearsTheSongsLabels) {
  List({Wave("a.wav")});
  Control->Play();
  Engine.Position = 20000;
  // The timer tick after a position change fills in the sample rate, so the test can later check
  // that the error clears it.
  Control->MMHiTimerTimer();
  ASSERT_EQ(Control->Display().SampleRate, "44");
  Engine.FailStart = true;  // what the next start meets; here the error comes from playing
  Control->WaveOutError();
  const TPlayerDisplay& Shown = Control->Display();
  EXPECT_EQ(Shown.SongLabel, "Error Reading a.wav or Device is busy.");
  EXPECT_EQ(Shown.ErrorReason, "Playback failed.");
  EXPECT_EQ(Shown.TimeLine, "0:00      0:00");
  EXPECT_EQ(Shown.SampleRate + Shown.KHz + Shown.Layer + Shown.LayerNo, "");
  Engine.FailStart = false;
  Control->Play();
  EXPECT_EQ(Control->Display().ErrorReason, "") << "gone once a song plays";
}

TEST_F(ControllerTest, AFileThatVanishedBeforeItLoadedIsReportedMissing) {
  List({Wave("a.wav")});
  Control->ReadTags = [](const std::string& Name, TSongTags&) {
    // Deleting the file inside the tag read makes it vanish after it was listed but before the
    // engine loads it.
    std::filesystem::remove(Name);  // between the list's look and the load
    return true;
  };
  Control->Play();
  EXPECT_EQ(Control->Display().SongLabel, "Error Reading a.wav or Device is busy.");
  // rfind at position 0 only checks that the reason starts with the phrase, so more text may
  // follow it.
  EXPECT_EQ(Control->Display().ErrorReason.rfind("The file is missing.", 0), 0u) << Control->Display().ErrorReason;
}
