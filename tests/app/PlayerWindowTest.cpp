// The player window's own behaviour: its face, dragging, the frame switch, the playlist button,
// start-up with a command line, hand-overs and drops, and closing.
#include "platform/profile/Profile.h"
#include "tests/app/PlayerFixture.h"

// The skinned face is checked against fixed pixel geometry: the window is 309 by 118 and
// frameless, and every listed control must have the rectangle and bitmap index the skin layout
// gives it.
TEST_F(PlayerTest, FaceAndControlsSitWhereTheSkinExpectsThem) {
  EXPECT_EQ(Player->size(), QSize(309, 118));
  EXPECT_EQ(Player->windowTitle(), "Tarq Player");
  EXPECT_TRUE(Player->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Player->MMPanelFill1->BitmapIndex(), 3);
  EXPECT_EQ(Player->MMPanelFill1->geometry(), QRect(-1, -1, 311, 121));
  // Each row pairs a control with its expected rectangle and skin bitmap, and a failure is
  // reported under the control's tooltip.
  struct TPlace {
    QWidget* Control;
    QRect Where;
    int Bitmap;
  };
  const TPlace Places[] = {{Player->btnPrevious, {11, 95, 21, 16}, 11}, {Player->btnPlay, {33, 95, 22, 16}, 21},
                           {Player->btnPause, {56, 95, 22, 16}, 22},    {Player->btnStop, {79, 95, 22, 16}, 14},
                           {Player->btnNext, {102, 95, 21, 16}, 15},    {Player->eject, {126, 95, 20, 16}, 16},
                           {Player->btnPL, {272, 28, 28, 16}, 8},       {Player->MinimizeButton, {280, 3, 9, 9}, 23},
                           {Player->KillButton, {296, 3, 9, 9}, 24},    {Player->ModeLabel, {274, 16, 23, 10}, 5},
                           {Player->PlayProgress, {158, 49, 109, 7}, 19}, {Player->VolumeControl, {288, 68, 15, 32}, 17},
                           {Player->PanningControl, {284, 54, 21, 7}, 18}};
  for (const TPlace& P : Places) {
    EXPECT_EQ(P.Control->geometry(), P.Where) << P.Control->toolTip().toStdString();
    // The static cast reads BitmapIndex through TMMCustomBitmapListControl, so each control placed
    // in the table must be one of those.
    EXPECT_EQ(static_cast<TMMCustomBitmapListControl*>(P.Control)->BitmapIndex(), P.Bitmap);
  }
  // The seven band sliders sit side by side, each 10 pixels wide. Slider i starts at x = 186 +
  // 10i, so the last one, i = 6, starts at 246.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Player->BandSliders[i]->geometry(), QRect(186 + 10 * i, 63, 10, 35));
  EXPECT_EQ(Player->BandSliders[0]->toolTip(), "64Hz");
  EXPECT_EQ(Player->BandSliders[6]->toolTip(), "16.5KHz");
  EXPECT_EQ(Player->eject->toolTip(), "Add songs");
  // Of the two song labels only JSongLabel is shown; SongLabel stays hidden.
  EXPECT_FALSE(Player->SongLabel->isVisible());
  EXPECT_TRUE(Player->JSongLabel->isVisible());
  EXPECT_EQ(Player->CTime->Caption(), "0:00      0:00");
  // The helper controls lie below the visible face.
  EXPECT_GE(Player->commandLine->y(), 118);
  EXPECT_GE(Player->DropList->y(), 118);
  EXPECT_FALSE(Player->TDS->isVisible());
}

// A press at x 150, a move to x 200 and a release must shift the window by exactly the 50-pixel
// difference. Because the pointer moved, the release does not count as a plain click, so the frame
// stays off and FDragMoved is cleared again.
TEST_F(PlayerTest, DraggingTheFaceMovesTheWindowWithoutSwitchingTheFrame) {
  Player->move(200, 200);
  const QPoint Start = Player->pos();
  QWidget* Face = Player->MMPanelFill1;
  QTest::mousePress(Face, Qt::LeftButton, {}, QPoint(150, 5));
  // The move event is built by hand so that it reports the left button as held: the changed button
  // is Qt::NoButton, while the buttons held are Qt::LeftButton.
  QMouseEvent Move(QEvent::MouseMove, QPointF(200, 5), Face->mapToGlobal(QPointF(200, 5)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Face, &Move);
  QTest::mouseRelease(Face, Qt::LeftButton, {}, QPoint(200, 5));
  EXPECT_EQ(Player->pos(), Start + QPoint(50, 0));
  EXPECT_FALSE(Player->Framed());
  EXPECT_FALSE(Player->DragState().FDragMoved);
}

// A click without movement toggles the window frame. The geometry is compared so the face does not
// jump when the frame is added or removed, and while framed the skin's own minimise button has no
// bitmap (-1).
TEST_F(PlayerTest, TwoPlainClicksOnTheFaceGiveAFrameAndTakeItAway) {
  Player->move(200, 200);
  const QRect Client = Player->geometry();
  Click(Player->MMPanelFill1);
  EXPECT_TRUE(Player->Framed());
  EXPECT_FALSE(Player->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Player->MinimizeButton->BitmapIndex(), -1);
  EXPECT_EQ(Player->geometry(), Client) << "the face keeps its place on the screen";
  Click(Player->MMPanelFill1);
  EXPECT_FALSE(Player->Framed());
  EXPECT_TRUE(Player->windowFlags() & Qt::FramelessWindowHint);
  // Removing the frame restores the skin bitmaps of both title buttons.
  EXPECT_EQ(Player->MinimizeButton->BitmapIndex(), 23);
  EXPECT_EQ(Player->KillButton->BitmapIndex(), 24);
  EXPECT_EQ(Player->geometry(), Client);
  EXPECT_TRUE(Player->isVisible());
}

// btnPL toggles the playlist and its bitmap follows the state. The third click shows the list
// again so that it can then be closed from its own side.
TEST_F(PlayerTest, PlayListButtonShowsAndHidesThePlayList) {
  Click(Player->btnPL);
  EXPECT_TRUE(List.WindowVisible);
  EXPECT_EQ(Player->btnPL->BitmapIndex(), kPlayListShown);
  Click(Player->btnPL);
  EXPECT_FALSE(List.WindowVisible);
  EXPECT_EQ(Player->btnPL->BitmapIndex(), kPlayListHidden);
  Click(Player->btnPL);
  // A close from the list's side is simulated by clearing its visible flag and raising the closed
  // notification. The button must then read hidden, so the next click shows the list rather than
  // hiding it.
  List.WindowVisible = false;
  List.OnWindowClosed();
  EXPECT_EQ(Player->btnPL->BitmapIndex(), kPlayListHidden) << "closed by its own close box";
  Click(Player->btnPL);
  EXPECT_TRUE(List.WindowVisible);
}

// A mouse move over the label copies its whole text into the tooltip, so a name too long for the
// label can still be read.
TEST_F(PlayerTest, SongLabelTooltipShowsTheWholeName) {
  Player->JSongLabel->setText("A rather long song name that does not fit.mp3");
  QTest::mouseMove(Player->JSongLabel, QPoint(5, 5));
  QMouseEvent Move(QEvent::MouseMove, QPointF(5, 5), Player->JSongLabel->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Player->JSongLabel, &Move);
  EXPECT_EQ(Player->JSongLabel->toolTip(), Player->JSongLabel->text());
}

TEST_F(PlayerTest, MinimiseMinimisesThePlayer) {
  Click(Player->MinimizeButton);
  EXPECT_TRUE(Player->isMinimized());
}

// ProcessCommandLine adds the given wave file to the list and plays it without showing any
// message.
TEST_F(PlayerTest, CommandLineFileIsAddedAndPlayed) {
  const std::string Song = Wave("given.wav");
  Player->SetCommandLine({Song});
  Player->ProcessCommandLine();
  EXPECT_EQ(List.Items, std::vector<std::string>{Song});
  EXPECT_TRUE(Engine.Playing());
  EXPECT_TRUE(Messages.empty());
}

// A .txt argument is rejected with exactly one message, and nothing is listed or played.
TEST_F(PlayerTest, CommandLineTextDocumentIsNotAValidMediaFile) {
  Player->SetCommandLine({File("letter.txt")});
  Player->ProcessCommandLine();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Not a valid media file.");
  EXPECT_TRUE(List.Items.empty());
  EXPECT_FALSE(Engine.Playing());
}

// The detector runs the command line once: within 200 ms the file is listed and the timer is no
// longer active.
TEST_F(PlayerTest, CommandLineDetectorRunsOnceAfterStart) {
  Player->SetCommandLine({Wave("given.wav")});
  Player->CommandLineDetector.start();
  QTest::qWait(200);
  EXPECT_EQ(List.Items.size(), 1u);
  EXPECT_FALSE(Player->CommandLineDetector.isActive());
}

// A handed-over name is always appended. While a song plays it only joins the list; once stopped,
// the player starts the newly appended last item.
TEST_F(PlayerTest, HandedOverFileIsAppendedWhilePlayingAndStartsWhenIdle) {
  List.Items = {Wave("a.wav")};
  Click(Player->btnPlay);
  const std::string Second = Wave("b.wav");
  Player->WMCopyData(Second);
  EXPECT_EQ(List.Items.size(), 2u);
  EXPECT_EQ(Engine.FileName(), List.Items[0]) << "playback continues unchanged";
  Click(Player->btnStop);
  const std::string Third = Wave("c.wav");
  Player->WMCopyData(Third);
  EXPECT_EQ(Engine.FileName(), Third) << "an idle player starts the new last item";
  EXPECT_TRUE(Engine.Playing());
}

TEST_F(PlayerTest, DropsKeepOnlyMediaAndStartAnIdleEmptyPlayer) {
  const std::string A = Wave("a.wav");
  // notes.doc is given real content, so its rejection can only come from its name, not from a
  // missing file.
  std::ofstream(File("notes.doc")) << "words";
  // Only media names are kept from the drop, and an empty idle player then starts the first kept
  // item, a.wav.
  Player->WMDropFiles({File("notes.doc"), A, File("b.mp3.doc.x")});
  EXPECT_EQ(List.Items, (std::vector<std::string>{A, File("b.mp3.doc.x")}))
      << "a name with .MP3 anywhere in it counts as MPEG";
  EXPECT_EQ(Engine.FileName(), A);
  EXPECT_TRUE(Engine.Playing());
}

// On an idle player that already holds items, a drop plays the newly dropped item, not the old
// first row. A drop with no media adds nothing.
TEST_F(PlayerTest, DropOnAnIdlePlayerWithItemsPlaysTheFirstDroppedItem) {
  List.Items = {Wave("old.wav")};
  const std::string New = Wave("new.wav");
  Player->WMDropFiles({New});
  EXPECT_EQ(Engine.FileName(), New);
  EXPECT_TRUE(Engine.Playing());
  Player->WMDropFiles({File("nothing.txt")});
  EXPECT_EQ(List.Items.size(), 2u);
}

// KillButton closes the player: player.ini must appear in the folder, and the closing stop leaves
// a.wav loaded with the play request cleared.
TEST_F(PlayerTest, ClosingSavesTheSettingsAndStopsTheOutput) {
  List.Items = {Wave("a.wav"), Wave("b.wav")};
  Click(Player->btnPlay);
  Click(Player->KillButton);
  EXPECT_TRUE(std::filesystem::exists(File("player.ini"))) << "the settings are saved";
  EXPECT_FALSE(Engine.Playing());
  EXPECT_EQ(Engine.FileName(), List.Items[0]) << "the stop on closing does not advance";
  EXPECT_FALSE(Player->PlayRequested());
}

// Settings are saved once, and the controls are set to other values before each start. Both
// starts, with and without a file, must bring back volume 8000, band gain 7 and spectrum style 5,
// reaching the engine as well as the controls.
TEST_F(PlayerTest, StoredSettingsApplyToEveryStartAndAFileOnlyDecidesWhatPlays) {
  Player->VolumeControl->SetPosition(8000);
  Player->BandSliders[0]->SetPosition(7);
  Player->SelectSpectrumStyle(5);
  ASSERT_TRUE(SaveSettings(*Player, Folder.string()));
  struct TStart {
    const char* What;
    std::vector<std::string> CommandLine;
  };
  const TStart Starts[] = {{"without a file", {}}, {"with a file", {Wave("given.wav")}}};
  for (const TStart& Start : Starts) {
    Player->VolumeControl->SetPosition(16384);
    Player->BandSliders[0]->SetPosition(0);
    Player->SelectSpectrumStyle(3);
    Player->SetCommandLine(Start.CommandLine);
    Player->ProcessCommandLine();
    EXPECT_EQ(Player->VolumeControl->Position(), 8000) << Start.What;
    EXPECT_EQ(Engine.Volume.Volume(), 8000) << Start.What;
    EXPECT_EQ(Engine.Equalizer.Filters()[0]->Gain(), 7) << Start.What;
    EXPECT_EQ(Player->SpectrumStyle(), 5) << Start.What;
  }
  // Only the start with a file adds an item, so exactly one item is left after both starts.
  EXPECT_EQ(List.Items, std::vector<std::string>{Wave("given.wav")});
  // What is saved at the end is the user's, not the defaults.
  Click(Player->KillButton);
  // After closing, the ini is read back key by key, with 0 returned if a key is absent, so a
  // missing key cannot pass as saved.
  EXPECT_EQ(GetPrivateProfileInt("Setting", "Volume", 0, File("player.ini")), 8000);
  EXPECT_EQ(GetPrivateProfileInt("Setting", "eq7", 0, File("player.ini")), 7);
  EXPECT_EQ(GetPrivateProfileInt("Setting", "Spectrum", 0, File("player.ini")), 5);
}

// Each argument becomes one item, so a path containing a space stays whole. The .txt argument is
// skipped in place, and the first valid argument plays.
TEST_F(PlayerTest, EachCommandLineArgumentIsOneItemInOrder) {
  const std::string A = Wave("a b.wav"), B = Wave("b.wav");
  Player->SetCommandLine({A, File("letter.txt"), B});
  Player->ProcessCommandLine();
  EXPECT_EQ(List.Items, (std::vector<std::string>{A, B}));
  EXPECT_EQ(Messages, std::vector<std::string>{"Not a valid media file."}) << "said once for what was left out";
  EXPECT_EQ(Engine.FileName(), A) << "the first argument plays";
  EXPECT_TRUE(Engine.Playing());
}

// Names handed over together are appended after the old items in their given order, and the first
// new name plays rather than old.wav.
TEST_F(PlayerTest, SeveralHandedOverNamesAreAppendedInOrderAndTheFirstPlays) {
  List.Items = {Wave("old.wav")};
  const std::string A = Wave("a.wav"), B = Wave("b.wav");
  Player->WMCopyData(std::vector<std::string>{A, B});
  EXPECT_EQ(List.Items, (std::vector<std::string>{Wave("old.wav"), A, B}));
  EXPECT_EQ(Engine.FileName(), A);
  EXPECT_TRUE(Engine.Playing());
}
