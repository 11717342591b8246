// The plain commands keys and desktop remotes use, and what observers are told.
#include "tests/control/ControllerFixture.h"

TEST_F(ControllerTest, PlayPauseTogglesAndObserversHearOfEachStatus) {
  List({Wave("a.wav")});
  // Told is emptied first, so only the changes from the next call are checked.
  ToldSince();
  Control->PlayPause();
  EXPECT_EQ(Control->PlaybackStatus(), psPlaying);
  // The mask ignores any other flags that were reported at the same time.
  EXPECT_EQ(ToldSince() & (pcStatus | pcItem), pcStatus | pcItem);
  Control->PlayPause();
  EXPECT_EQ(Control->PlaybackStatus(), psPaused);
  // Pausing reports a status change but not an item change.
  EXPECT_EQ(ToldSince() & (pcStatus | pcItem), pcStatus) << "the same song";
  Control->Play();
  EXPECT_EQ(Control->PlaybackStatus(), psPlaying);
  Control->Play();
  EXPECT_EQ(Control->PlaybackStatus(), psPlaying) << "Play while playing changes nothing";
  // find and rfind agree only when "restart " appears at most once in the log.
  EXPECT_EQ(Engine.Log.find("restart "), Engine.Log.rfind("restart ")) << "resumed once: " << Engine.Log;
}

TEST_F(ControllerTest, SeeksStayWithinAPlayingSongAndAreTold) {
  List({Wave("a.wav")});
  Engine.Length = 60000;
  Control->SeekBy(5000);
  // With nothing playing, the seek is ignored.
  EXPECT_EQ(Engine.Position, 0) << "nothing plays: no seek";
  Control->Play();
  Engine.Position = 10000;
  ToldSince();
  Control->SeekBy(5000);
  EXPECT_EQ(Engine.Position, 15000);
  EXPECT_TRUE(ToldSince() & pcSeeked);
  Control->SeekBy(-60000);
  // Seeks are clamped to 0 at the start and to Engine.Length at the end.
  EXPECT_EQ(Engine.Position, 0);
  Control->SeekBy(120000);
  EXPECT_EQ(Engine.Position, 60000);
  Control->SetPosition(30000);
  EXPECT_EQ(Engine.Position, 30000);
  EXPECT_EQ(Control->PositionMs(), 30000);
  Control->SetPosition(90000);
  // 90000 is past the 60000 ms length, so the position and the progress bar stay at 30000.
  EXPECT_EQ(Engine.Position, 30000) << "a position past the end is ignored";
  EXPECT_EQ(Control->Display().ProgressPosition, 30000);
}

TEST_F(ControllerTest, VolumeLevelCoversTheSliderAndReachesTheChain) {
  ToldSince();
  Control->SetVolumeLevel(0.5);
  // 0.5 maps to 16384, and 0.25 later maps to 8192; since the volume is already 16384, nothing is
  // reported.
  EXPECT_EQ(Control->Volume(), 16384);
  EXPECT_FALSE(ToldSince() & pcVolume) << "unchanged";
  Control->SetVolumeLevel(1.7);
  // A level above 1 is clamped to kVolumeMax, which is a change and is reported.
  EXPECT_EQ(Control->Volume(), kVolumeMax);
  EXPECT_TRUE(ToldSince() & pcVolume);
  Control->SetVolumeLevel(0.25);
  EXPECT_DOUBLE_EQ(Control->VolumeLevel(), 0.25);
  EXPECT_EQ(Engine.Volume.Volume(), 8192);
}

TEST_F(ControllerTest, OpenedUrisAreAddedAndTheFirstPlaysAtOnce) {
  List({Wave("a.wav")});
  Control->Play();
  const std::string B = Wave("b b.wav");
  // The file URI's %20 is decoded to a space, so it names "b b.wav"; the http URI is not added.
  Control->OpenUris({"file://" + (Folder / "b%20b.wav").string(), "http://example.org/x.mp3"});
  EXPECT_EQ(Model.Items(), (std::vector<std::string>{(Folder / "a.wav").string(), B}));
  EXPECT_EQ(Control->PlaybackStatus(), psPlaying);
  EXPECT_EQ(Engine.FileName(), B);
  // The stub tag reader fills nothing in, and the title shown is the file name.
  EXPECT_EQ(Control->Song().Title, "b b.wav");
  EXPECT_TRUE(Control->CanGoNext());
}
