// The transport buttons and the output's events, clicked on the real window.
#include "tests/app/PlayerFixture.h"

TEST_F(PlayerTest, PlayOnAnEmptyListAsksForSongsAndPlaysThem) {
  const std::string Song = Wave("song.wav");
  int Asked = 0;
  Player->SetDialogRunner([&](TFileDialog& Dialog) {
    ++Asked;
    EXPECT_EQ(Dialog.Title, "Add songs");
    EXPECT_TRUE(Dialog.MultiSelect);
    Dialog.Files = {Song};
    Dialog.FileName = Song;
    return true;
  });
  Click(Player->btnPlay);
  EXPECT_EQ(Asked, 1);
  ASSERT_EQ(List.Items, std::vector<std::string>{Song});
  EXPECT_TRUE(Engine.Playing());
  EXPECT_EQ(Engine.FileName(), Song);
  EXPECT_TRUE(PlayLit());
  EXPECT_EQ(SongLabel(), "song.wav");
  EXPECT_EQ(Player->CurrentIndex(), 1);
}

// A runner returning false plays the part of a cancelled dialog, so Play must leave the list empty
// and the engine idle instead of starting anything.
TEST_F(PlayerTest, PlayOnAnEmptyListWithTheDialogCancelledStartsNothing) {
  Player->SetDialogRunner([](TFileDialog&) { return false; });
  Click(Player->btnPlay);
  EXPECT_FALSE(Engine.Playing());
  EXPECT_FALSE(PlayLit());
  EXPECT_TRUE(List.Items.empty());
}

// Two songs are played through to their natural ends, and each end event has a different effect.
TEST_F(PlayerTest, EndOfEachSongAdvancesAndTheLastResetsThePlayer) {
  List.Items = {Wave("a.wav"), Wave("b.wav")};
  Click(Player->btnPlay);
  EXPECT_EQ(Engine.FileName(), List.Items[0]);
  Engine.Position = 30000;
  // The first end advances to b.wav.
  Engine.FinishSong();
  EXPECT_EQ(Engine.FileName(), List.Items[1]);
  EXPECT_TRUE(Engine.Playing());
  // The second end has nothing after it, so the player returns to its reset state: the time
  // display reads zero, both lamps are off, the cursor is back on row 0, no file is loaded and the
  // track timer is stopped.
  Engine.FinishSong();
  EXPECT_EQ(TimeLine(), "0:00      0:00");
  EXPECT_FALSE(PlayLit());
  EXPECT_FALSE(PauseLit());
  EXPECT_EQ(List.Cursor, 0);
  EXPECT_FALSE(Player->PlayRequested());
  EXPECT_TRUE(Engine.FileName().empty());
  EXPECT_FALSE(Player->SongTrackTimer.isActive());
}

// Previous on a paused song resumes it instead of stepping back a row. A song resumed this way
// must still advance when it ends, just as one started by Play does.
TEST_F(PlayerTest, ASongResumedByPreviousStillAdvancesAtItsEnd) {
  List.Items = {Wave("a.wav"), Wave("b.wav"), Wave("c.wav")};
  List.Focused = 1;
  Click(Player->btnPlay);
  Click(Player->btnPause);
  Click(Player->btnPrevious);  // on a paused song: it resumes
  ASSERT_TRUE(Engine.Playing());
  ASSERT_EQ(Engine.FileName(), List.Items[1]);
  Engine.FinishSong();
  EXPECT_TRUE(Engine.Playing()) << "the end of the song moves on";
  EXPECT_TRUE(PlayLit());
}

// With a single item, Next has nowhere to go, so it resets the player even from the paused state.
// Both lamps must go dark and the engine must be neither playing nor paused.
TEST_F(PlayerTest, NextOnTheLastItemResetsWithBothLampsOff) {
  List.Items = {Wave("a.wav")};
  Click(Player->btnPlay);
  Click(Player->btnPause);
  ASSERT_TRUE(PauseLit());
  Click(Player->btnNext);
  EXPECT_EQ(TimeLine(), "0:00      0:00");
  EXPECT_FALSE(PlayLit());
  EXPECT_FALSE(PauseLit());
  EXPECT_FALSE(Engine.Playing() || Engine.Paused());
  // The stop was the player's own: no advance ran behind it, and nothing is left expected.
  EXPECT_FALSE(Player->StopExpected());
}

// Pause works as a toggle. The first press pauses and stops the track timer, and the second press
// resumes and restarts it.
TEST_F(PlayerTest, PauseTogglesAndPlayWhilePausedResumesTheSameSong) {
  List.Items = {Wave("a.wav"), Wave("b.wav")};
  Click(Player->btnPlay);
  Click(Player->btnPause);
  EXPECT_TRUE(Engine.Paused());
  EXPECT_TRUE(PauseLit());
  EXPECT_FALSE(PlayLit());
  EXPECT_FALSE(Player->SongTrackTimer.isActive()) << "a paused position needs no display updates";
  Click(Player->btnPause);
  EXPECT_TRUE(Engine.Playing());
  EXPECT_TRUE(PlayLit());
  EXPECT_FALSE(PauseLit());
  EXPECT_TRUE(Player->SongTrackTimer.isActive());

  // While paused, Play resumes the paused song rather than loading the newly focused row 1. The
  // log is cleared just before, so afterwards it must hold only the restart entry.
  Click(Player->btnPause);
  List.Focused = 1;
  Engine.Log.clear();
  Click(Player->btnPlay);
  EXPECT_TRUE(Engine.Playing());
  EXPECT_EQ(Engine.FileName(), List.Items[0]) << "the paused song resumes; the focused item is not loaded";
  EXPECT_EQ(Engine.Log, "restart ");
  EXPECT_TRUE(PlayLit());
  EXPECT_TRUE(Player->SongTrackTimer.isActive());
}

// With nothing loaded, Pause has no song to act on, so neither lamp lights.
TEST_F(PlayerTest, PauseWithNothingLoadedDoesNothing) {
  Click(Player->btnPause);
  EXPECT_FALSE(PauseLit());
  EXPECT_FALSE(PlayLit());
}

// Stop halts playback but keeps a.wav loaded, does not move on to b.wav, and leaves no stop
// pending in StopExpected.
TEST_F(PlayerTest, StopEndsPlaybackWithoutAdvancing) {
  List.Items = {Wave("a.wav"), Wave("b.wav")};
  Click(Player->btnPlay);
  Click(Player->btnStop);
  EXPECT_FALSE(Engine.Playing());
  EXPECT_EQ(Engine.FileName(), List.Items[0]);
  EXPECT_FALSE(PlayLit());
  EXPECT_FALSE(Player->PlayRequested());
  EXPECT_FALSE(Player->SongTrackTimer.isActive());
  EXPECT_FALSE(Player->StopExpected());
}

// gone.wav is made with File rather than Wave. Next from a.wav therefore asks exactly one
// question, whose text starts with the missing path in brackets and contains a line break.
// Answering no halts playback and clears the play request.
TEST_F(PlayerTest, MissingFileAnsweredNoStopsAndYesGoesOn) {
  const std::string Missing = File("gone.wav");
  List.Items = {Wave("a.wav"), Missing, Wave("c.wav")};
  Click(Player->btnPlay);
  Answer = false;
  Click(Player->btnNext);
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0].rfind("[" + Missing + "] ", 0), 0u) << Questions[0];
  EXPECT_NE(Questions[0].find('\n'), std::string::npos);
  EXPECT_FALSE(Engine.Playing());
  EXPECT_FALSE(PlayLit());
  EXPECT_FALSE(Player->PlayRequested());

  // The second pass answers yes, so Next from a.wav passes over the missing row and plays c.wav.
  List.Cursor = 1;
  Answer = true;
  Click(Player->btnPlay);  // from the focused row 0 again
  Click(Player->btnNext);
  EXPECT_EQ(Engine.FileName(), List.Items[2]);
  EXPECT_TRUE(Engine.Playing());
}

// Previous from c.wav passes over the missing middle row without asking any question and lands on
// a.wav, unlike Next, which asks.
TEST_F(PlayerTest, PreviousSkipsMissingFilesWithoutAsking) {
  List.Items = {Wave("a.wav"), File("gone.wav"), Wave("c.wav")};
  List.Focused = 2;
  Click(Player->btnPlay);
  ASSERT_EQ(Engine.FileName(), List.Items[2]);
  Click(Player->btnPrevious);
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(Engine.FileName(), List.Items[0]);
  EXPECT_TRUE(Engine.Playing());
}

TEST_F(PlayerTest, OutputErrorShowsTheLabelAndLeavesThePlayerUsable) {
  List.Items = {Wave("a.wav"), Wave("b.wav")};
  // FailStart makes the engine's start fail. The song label then names the file together with the
  // busy-device text, and the play request is cleared, so a later Play after the flag is lowered
  // starts b.wav normally.
  Engine.FailStart = true;
  Click(Player->btnPlay);
  EXPECT_EQ(SongLabel(), "Error Reading a.wav or Device is busy.");
  EXPECT_FALSE(PlayLit());
  EXPECT_FALSE(Player->PlayRequested());
  Engine.FailStart = false;
  List.Focused = 1;
  Click(Player->btnPlay);
  EXPECT_TRUE(Engine.Playing());
  EXPECT_EQ(Engine.FileName(), List.Items[1]);
}

// The items alternate CD, file, CD. Each change of item kind must rebuild the chain, which shows
// as the log starting with the matching chain entry after every Next.
TEST_F(PlayerTest, CDAndFileItemsReWireTheChainAtEachChange) {
  List.Items = {"D:\\Track02.cda", Wave("a.wav"), "D:\\Track05.cda"};
  Click(Player->btnPlay);
  EXPECT_EQ(Engine.Log.substr(0, 12), "cdchain toc ");
  // For a CD track the label shows the track number and drive, and the format labels, mode bitmap
  // and progress range take their CD values.
  EXPECT_EQ(SongLabel(), "Track 2  (D:)");
  EXPECT_EQ(Player->SampleRate->Caption(), "44");
  EXPECT_EQ(Player->KHZLabel->Caption(), "KHZ");
  EXPECT_EQ(Player->LayerLabel->Caption(), "16-Bit");
  EXPECT_EQ(Player->ModeLabel->BitmapIndex(), 5);
  EXPECT_EQ(Player->PlayProgress->MaxValue(), 200000);
  Engine.Log.clear();
  Click(Player->btnNext);
  EXPECT_EQ(Engine.Log.find("filechain "), 0u) << Engine.Log;
  Engine.Log.clear();
  Click(Player->btnNext);
  EXPECT_EQ(Engine.Log.find("cdchain toc "), 0u) << Engine.Log;
  EXPECT_EQ(Player->CurrentIndex(), 4);
}
