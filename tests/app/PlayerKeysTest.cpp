// The keys and the mouse wheel, sent to the windows as the user's would be, checked on the chain.
#include <QWheelEvent>

#include "app/PlayerKeys.h"
#include "tests/app/PlayerFixture.h"

namespace {

enum TFrom { Stopped, PlayingFirst, PlayingSecond, PausedFirst };

struct TKeyCase {
  const char* Name;
  TFrom From;
  int Key;
  Qt::KeyboardModifiers Modifiers;
  TPlaybackStatus Status;
  const char* File;
  int32_t Position;  // -1: not checked
  int Volume;        // -1: not checked
  int DialogsRun;
};

const TKeyCase kKeys[] = {
    {"XPlays", Stopped, Qt::Key_X, Qt::NoModifier, psPlaying, "a.wav", -1, -1, 0},
    {"CPauses", PlayingFirst, Qt::Key_C, Qt::NoModifier, psPaused, "a.wav", -1, -1, 0},
    {"SpaceResumes", PausedFirst, Qt::Key_Space, Qt::NoModifier, psPlaying, "a.wav", -1, -1, 0},
    {"SpaceOnAStoppedPlayerDoesNothing", Stopped, Qt::Key_Space, Qt::NoModifier, psStopped, "", -1, -1, 0},
    {"VStops", PlayingFirst, Qt::Key_V, Qt::NoModifier, psStopped, "a.wav", -1, -1, 0},
    {"BGoesToTheNext", PlayingFirst, Qt::Key_B, Qt::NoModifier, psPlaying, "b.wav", -1, -1, 0},
    {"ZGoesBack", PlayingSecond, Qt::Key_Z, Qt::NoModifier, psPlaying, "a.wav", -1, -1, 0},
    {"RightSeeksOn", PlayingFirst, Qt::Key_Right, Qt::NoModifier, psPlaying, "a.wav", 25000, -1, 0},
    {"LeftSeeksBack", PlayingFirst, Qt::Key_Left, Qt::NoModifier, psPlaying, "a.wav", 15000, -1, 0},
    {"UpIsLouder", PlayingFirst, Qt::Key_Up, Qt::NoModifier, psPlaying, "a.wav", -1, 16384 + kVolumeStep, 0},
    {"DownIsQuieter", Stopped, Qt::Key_Down, Qt::NoModifier, psStopped, "", -1, 16384 - kVolumeStep, 0},
    {"CtrlOOpens", Stopped, Qt::Key_O, Qt::ControlModifier, psStopped, "", -1, -1, 1},
    {"LOpens", Stopped, Qt::Key_L, Qt::NoModifier, psStopped, "", -1, -1, 1},
    {"CtrlXIsNoKeyOfThePlayer", Stopped, Qt::Key_X, Qt::ControlModifier, psStopped, "", -1, -1, 0},
};

class PlayerKeysTest : public PlayerTest, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(PlayerKeysTest, KeyRunsItsCommand) {
  const TKeyCase& Case = GetParam();
  List.Items = {Wave("a.wav"), Wave("b.wav")};
  int Dialogs = 0;
  Player->SetDialogRunner([&](TFileDialog&) {
    ++Dialogs;
    return false;
  });
  if (Case.From == PlayingSecond) List.Focused = 1;
  if (Case.From != Stopped) Player->btnPlayClick();
  if (Case.From == PausedFirst) Player->btnPauseClick();
  Engine.Position = 20000;
  // Where the window system would deliver it: the widget with the focus in the active window.
  Player->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Player.get()));
  QWidget* Focused = QApplication::focusWidget();
  QTest::keyClick(Focused != nullptr ? Focused : Player.get(), static_cast<Qt::Key>(Case.Key), Case.Modifiers);
  EXPECT_EQ(Player->Controller().PlaybackStatus(), Case.Status);
  EXPECT_EQ(std::string(FileNamePart(Engine.FileName())), Case.File);
  if (Case.Position >= 0) EXPECT_EQ(Engine.Position, Case.Position);
  if (Case.Volume >= 0) {
    EXPECT_EQ(Engine.Volume.Volume(), Case.Volume);
    EXPECT_EQ(Player->VolumeControl->Position(), Case.Volume) << "the slider shows it";
  }
  EXPECT_EQ(Dialogs, Case.DialogsRun);
}

INSTANTIATE_TEST_SUITE_P(Keys, PlayerKeysTest, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<TKeyCase>& Info) { return std::string(Info.param.Name); });

// Sent from the test the event is not the window system's, so Qt does not hand it on from a
// control to the face as it does with a real wheel: it goes to the face itself here (the
// end-to-end keys script turns the wheel over the controls).
void Turn(QWidget* Over, int EighthsOfADegree) {
  const QPointF At = QPointF(Over->rect().center());
  QWheelEvent Wheel(At, Over->mapToGlobal(At), {}, {0, EighthsOfADegree}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Over, &Wheel);
}

}  // namespace

TEST_F(PlayerTest, TheWheelOverTheFaceSetsTheVolumeAndOverThePositionBarSeeks) {
  List.Items = {Wave("a.wav")};
  Player->btnPlayClick();
  Engine.Position = 20000;
  Turn(Player.get(), 240);
  EXPECT_EQ(Engine.Volume.Volume(), 16384 + 2 * kVolumeStep);
  Turn(Player.get(), -60);
  Turn(Player.get(), -60);  // two half notches of a fine wheel make one
  EXPECT_EQ(Engine.Volume.Volume(), 16384 + kVolumeStep);
  Turn(Player->PlayProgress, -120);
  EXPECT_EQ(Engine.Position, 15000);
  EXPECT_EQ(Engine.Volume.Volume(), 16384 + kVolumeStep) << "the position bar's wheel is no volume";
}
