// Every row of the transport's state table (docs/player-states.md): a state reached through the
// controller's own commands, one command, and the state and face that follow.
#include <fstream>

#include "control/MediaKind.h"
#include "tests/control/ControllerFixture.h"

namespace {

// Starting states, each reached by Reach through the controller's own calls. PlayingLast plays c,
// the last of three rows. PausedOnSecond is paused on b. ListEnded comes after the whole list has
// played out and the focus has been put back on the first row.
enum TStart { Idle, Loaded, Playing, PlayingLast, Paused, PausedOnSecond, ListEnded };
// Run sends the first five as button clicks. EndOfData and OutputError come from the engine's side
// through Engine.FinishSong and Engine.OnError.
enum TCommand { Play, Pause, Stop, Next, Previous, EndOfData, OutputError };

// One table row: the start, the command, and the outcome that is checked afterwards. PlayLamp and
// PauseLamp are compared with PlayLit and PauseLit, and Wanted with PlayRequested. Name becomes
// the instance's test name through the generator at the instantiation, so each must be unique and
// a valid gtest name.
struct TRow {
  const char* Name;
  TStart From;
  TCommand Command;
  TPlaybackStatus Status;
  const char* File;  // the loaded file's name, "" for none
  bool PlayLamp, PauseLamp, Wanted;
};

// a, b, c in the list; "Loaded" is a loaded by Next while playback is not wanted.
const TRow kRows[] = {
    {"IdlePlayStartsTheFocusedRow", Idle, Play, psPlaying, "a.wav", true, false, true},
    {"IdlePauseDoesNothing", Idle, Pause, psStopped, "", false, false, false},
    {"IdleStopDoesNothing", Idle, Stop, psStopped, "", false, false, false},
    {"IdleNextLoadsWithoutPlaying", Idle, Next, psStopped, "a.wav", false, false, false},
    {"IdlePreviousAtTheTopResets", Idle, Previous, psStopped, "", false, false, false},
    {"LoadedPlayStartsTheFocusedRow", Loaded, Play, psPlaying, "a.wav", true, false, true},
    {"LoadedPauseDoesNothing", Loaded, Pause, psStopped, "a.wav", false, false, false},
    {"LoadedNextLoadsTheNextWithoutPlaying", Loaded, Next, psStopped, "b.wav", false, false, false},
    {"PlayingPauseHolds", Playing, Pause, psPaused, "a.wav", false, true, true},
    {"PlayingStopKeepsTheSongLoaded", Playing, Stop, psStopped, "a.wav", false, false, false},
    {"PlayingNextPlaysTheNext", Playing, Next, psPlaying, "b.wav", true, false, true},
    {"PlayingPreviousOnTheFirstResets", Playing, Previous, psStopped, "", false, false, false},
    {"PlayingEndOfDataAdvances", Playing, EndOfData, psPlaying, "b.wav", true, false, true},
    {"PlayingLastEndOfDataResets", PlayingLast, EndOfData, psStopped, "", false, false, false},
    {"PlayingLastNextResets", PlayingLast, Next, psStopped, "", false, false, false},
    {"PlayingErrorLoadsTheNextWithoutPlaying", Playing, OutputError, psStopped, "b.wav", false, false, false},
    {"PausedPauseResumes", Paused, Pause, psPlaying, "a.wav", true, false, true},
    {"PausedPlayResumesTheSameSong", Paused, Play, psPlaying, "a.wav", true, false, true},
    {"PausedNextResumesTheSameSong", Paused, Next, psPlaying, "a.wav", true, false, true},
    {"PausedPreviousResumesTheSameSong", PausedOnSecond, Previous, psPlaying, "b.wav", true, false, true},
    {"PausedStopKeepsTheSongLoaded", Paused, Stop, psStopped, "a.wav", false, false, false},
    // The list played to its end, then Play: the first song plays again from its start.
    {"EndedListPlayPlaysAgain", ListEnded, Play, psPlaying, "a.wav", true, false, true},
};

class StateTableTest : public ControllerTest, public ::testing::WithParamInterface<TRow> {
 protected:
  // Reach drives the controller through Play, Pause and Next rather than the button handlers.
  // Items.Focused is set before Play because the focused row decides which song Play starts: 1 is
  // b and 2 is c.
  void Reach(TStart Start) {
    switch (Start) {
      case Idle:
        break;
      case Loaded:
        Control->Next();
        break;
      case Playing:
        Control->Play();
        break;
      case PlayingLast:
        // With c playing, a following Next or EndOfData runs past the end of the list.
        Items.Focused = 2;
        Control->Play();
        break;
      case Paused:
        Control->Play();
        Control->Pause();
        break;
      case PausedOnSecond:
        Items.Focused = 1;
        Control->Play();
        Control->Pause();
        break;
      // Three FinishSong calls play out a, b and c in turn. ASSERT_EQ in a void helper returns
      // only from Reach, so the test body still runs after a failure here.
      case ListEnded:
        Control->Play();
        for (int i = 0; i < 3; ++i) Engine.FinishSong();
        ASSERT_EQ(Control->PlaybackStatus(), psStopped);
        // Focus goes back to row 0 so that the table's Play is expected to start a.wav again.
        Items.Focused = 0;
        break;
    }
  }
  // Run sends commands through the btn...Click handlers, as the buttons would. Reach uses the
  // plain methods, so each row tests both paths.
  void Run(TCommand Command) {
    switch (Command) {
      case Play: Control->btnPlayClick(); break;
      case Pause: Control->btnPauseClick(); break;
      case Stop: Control->btnStopClick(); break;
      case Next: Control->btnNextClick(); break;
      case Previous: Control->btnPreviousClick(); break;
      case EndOfData: Engine.FinishSong(); break;
      case OutputError: Engine.OnError(); break;
    }
  }
};

TEST_P(StateTableTest, CommandLeadsToTheStateOfTheTable) {
  const TRow& Row = GetParam();
  List({Wave("a.wav"), Wave("b.wav"), Wave("c.wav")});
  Reach(Row.From);
  Run(Row.Command);
  EXPECT_EQ(Control->PlaybackStatus(), Row.Status);
  EXPECT_EQ(std::string(FileNamePart(Engine.FileName())), Row.File);
  EXPECT_EQ(PlayLit(), Row.PlayLamp);
  EXPECT_EQ(PauseLit(), Row.PauseLamp);
  EXPECT_EQ(Control->PlayRequested(), Row.Wanted);
  // The song shown to remotes must have an empty name exactly when no file is loaded.
  EXPECT_EQ(Control->Song().Name.empty(), std::string(Row.File).empty()) << "the song remotes see";
  // Any file-name change made on the engine while its output is open fails the row.
  EXPECT_EQ(Engine.NameChangedWhileOpen, 0) << "a file was exchanged under an open output";
  if (Row.Status == psPlaying) EXPECT_TRUE(Control->Display().PositionTimer);
  // A row that ends stopped with no file is a full reset: the time line reads zero on both sides
  // and the list cursor is back on the first row.
  if (Row.Status == psStopped && std::string(Row.File).empty()) {
    EXPECT_EQ(Control->Display().TimeLine, "0:00      0:00");
    EXPECT_EQ(Model.Cursor(), 0);
  }
}

// ValuesIn makes one test per kRows entry, and the lambda names each instance after its Row.Name.
INSTANTIATE_TEST_SUITE_P(Rows, StateTableTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TRow>& Info) { return std::string(Info.param.Name); });

}  // namespace

// The AskForSongs callback adds a song while Play is running. Play must look at the list again
// after asking, or the song that came back would never play.
TEST_F(ControllerTest, PlayOnAnEmptyListAsksForSongsAndPlaysWhatCameBack) {
  const std::string Song = Wave("a.wav");
  int AskedForSongs = 0;
  Control->AskForSongs = [&] {
    ++AskedForSongs;
    Control->AddSongs({Song});
  };
  Control->Play();
  EXPECT_EQ(AskedForSongs, 1);
  EXPECT_EQ(Control->PlaybackStatus(), psPlaying);
  EXPECT_EQ(Engine.FileName(), Song);
}

TEST_F(ControllerTest, AMissingSongIsAskedAboutAndNoStops) {
  List({Wave("a.wav"), Missing("gone.wav"), Wave("c.wav")});
  Control->Play();
  // Cleared only after Play, so the first song starts normally and only the step onto gone.wav
  // takes the asking path.
  SkipMissing = false;
  Control->Next();
  // Asked records each file the controller asked about. The controller stops and drops the play
  // request rather than passing over the missing song.
  EXPECT_EQ(Asked, std::vector<std::string>{Missing("gone.wav")});
  EXPECT_EQ(Control->PlaybackStatus(), psStopped);
  EXPECT_FALSE(Control->PlayRequested());
}

// The file holds plain text, so opening it as a wave fails. The label names the file and
// ErrorReason is filled in.
TEST_F(ControllerTest, ASongThatCannotBeReadShowsWhyAndTheNextPlaysFromTheLoop) {
  const std::string Bad = (Folder / "bad.wav").string();
  std::ofstream(Bad) << "not a wave file at all";
  List({Bad, Wave("b.wav")});
  Control->Play();
  EXPECT_EQ(Control->Display().SongLabel, "Error Reading bad.wav or Device is busy.");
  EXPECT_FALSE(Control->Display().ErrorReason.empty());
  EXPECT_EQ(Control->PlaybackStatus(), psStopped);
  // Deferred collects the jobs the controller queues. Running the single job by hand stands in for
  // the event loop, and only then does b.wav play.
  ASSERT_EQ(Deferred.size(), 1u) << "the next song is opened later, not inside this command";
  Deferred.front()();
  EXPECT_EQ(Control->PlaybackStatus(), psPlaying);
  EXPECT_EQ(std::string(FileNamePart(Engine.FileName())), "b.wav");
}

// Drive-letter .cda items and wave files alternate, and Engine.Log records each chain that is
// built. The first item builds a CD chain, and its label and title come from the track number.
// After the log is cleared, Next to a.wav must start by building a file chain. The following Next
// switches CDDrive to E.
TEST_F(ControllerTest, CDAndFileItemsReWireTheChainAtEachChange) {
  List({"D:\\Track02.cda", Wave("a.wav"), "E:\\Track05.cda"});
  Control->Play();
  EXPECT_EQ(Engine.Log.substr(0, 12), "cdchain toc ");
  EXPECT_EQ(Control->Display().SongLabel, "Track 2  (D:)");
  EXPECT_EQ(Control->Display().ProgressMax, 200000);
  EXPECT_EQ(Control->Song().Title, "Track 2");
  Engine.Log.clear();
  Control->Next();
  EXPECT_EQ(Engine.Log.find("filechain "), 0u) << Engine.Log;
  Control->Next();
  EXPECT_EQ(Control->CDDrive(), 'E');
}
