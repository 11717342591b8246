// The player window on its real chain (the wave output on the null or capture device): what
// goes wrong with files and devices shows in the song label, and the player stays usable.
#include <QElapsedTimer>

#include "app/PlayerChain.h"
#include "dsp/Volume.h"
#include "engine/Errors.h"
#include "platform/msgloop/MessageQueue.h"
#include "tests/app/PlayerFixture.h"

namespace {

class PlayerChainRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // A folder named after the process id keeps concurrent test runs apart, and pointing
    // TARQ_PLAYER_HOME at it keeps the player's own files out of the user's home.
    Folder = std::filesystem::temp_directory_path() / ("tarq-player-chain-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    setenv("TARQ_PLAYER_HOME", Folder.c_str(), 1);
    // The null device lets songs play without sound hardware; the tests that want a capture file
    // or a failing device set this variable again before their first click.
    setenv("TARQ_AUDIO_DEVICE", "null", 1);
    Chain = std::make_unique<TPlayerChain>();
    Player = std::make_unique<TMusicPlayer>(*Chain, List);
    Player->CommandLineDetector.stop();
  }
  void TearDown() override {
    // The player is built on *Chain, so it is destroyed before the chain.
    Player.reset();
    Chain.reset();
    // Resets the device after a test that pointed it at a capture file, so the next test starts on
    // the null device.
    setenv("TARQ_AUDIO_DEVICE", "null", 1);
    std::filesystem::remove_all(Folder);
  }
  std::string File(const std::string& Name) const { return (Folder / Name).string(); }
  std::string SongLabel() const { return Player->JSongLabel->text().toStdString(); }

  std::filesystem::path Folder;
  TBasicPlayList List;
  std::unique_ptr<TPlayerChain> Chain;
  std::unique_ptr<TMusicPlayer> Player;
};

}  // namespace

TEST_F(PlayerChainRunTest, ASongPlaysToItsEndAndTheListResets) {
  WriteWave(File("a.wav"), 44100, 16, 2);
  List.Items = {File("a.wav")};
  Player->btnPlayClick();
  EXPECT_TRUE(Chain->Playing());
  EXPECT_EQ(Player->PlayProgress->MaxValue(), 250);
  // RunUntil pumps messages until the condition holds or the 5000 ms run out; the song's end has
  // to clear the play request by itself.
  EXPECT_TRUE(RunUntil([&] { return !Player->PlayRequested(); }, 5000));
  // After the list ends, both halves of the time line are back at zero.
  EXPECT_EQ(Player->CTime->Caption(), "0:00      0:00");
  EXPECT_EQ(Player->btnPlay->BitmapIndex(), kPlayUnlit);
}

TEST_F(PlayerChainRunTest, ACorruptMpegShowsTheErrorAndTheNextSongStillPlays) {
  std::ofstream(File("broken.mp3")) << std::string(20000, '\x55');
  WriteWave(File("fine.wav"), 44100, 16, 2);
  List.Items = {File("broken.mp3"), File("fine.wav")};
  Player->btnPlayClick();
  EXPECT_EQ(SongLabel(), "Error Reading broken.mp3 or Device is busy.");
  EXPECT_FALSE(Chain->Playing());
  // Focusing the second row makes the next Play start fine.wav rather than retry the broken file.
  List.Focused = 1;
  Player->btnPlayClick();
  EXPECT_TRUE(Chain->Playing());
  EXPECT_EQ(SongLabel(), "fine.wav");
}

TEST_F(PlayerChainRunTest, AnOutputDeviceThatCannotBeOpenedShowsTheError) {
  // The capture file's folder does not exist, so the output cannot be opened even though a.wav
  // itself is fine.
  setenv("TARQ_AUDIO_DEVICE", ("capture:" + File("no/such/folder/out.wav")).c_str(), 1);
  WriteWave(File("a.wav"), 44100, 16, 2);
  List.Items = {File("a.wav")};
  Player->btnPlayClick();
  EXPECT_FALSE(Chain->Playing());
  // A device that cannot be opened shows the same label as an unreadable file.
  EXPECT_EQ(SongLabel(), "Error Reading a.wav or Device is busy.");
  EXPECT_EQ(Player->btnPlay->BitmapIndex(), kPlayUnlit);
  setenv("TARQ_AUDIO_DEVICE", "null", 1);
  Player->btnPlayClick();
  EXPECT_TRUE(Chain->Playing()) << "usable again once the device is";
}

TEST_F(PlayerChainRunTest, AFileThatDisappearsWhilePlayingEndsWithoutHarm) {
  WriteWave(File("a.wav"), 44100, 16, 2);
  WriteWave(File("b.wav"), 44100, 16, 2);
  List.Items = {File("a.wav"), File("b.wav")};
  Player->btnPlayClick();
  std::filesystem::remove(File("a.wav"));
  std::filesystem::remove(File("b.wav"));
  // The next song is gone too: the player asks, and No stops.
  Player->SetQuestion([](const std::string&) { return false; });
  EXPECT_TRUE(RunUntil([&] { return !Player->PlayRequested(); }, 5000));
  EXPECT_FALSE(Chain->Playing());
  EXPECT_EQ(Player->btnPlay->BitmapIndex(), kPlayUnlit);
}

TEST_F(PlayerChainRunTest, AFailureOnTheOutputsWorkerReachesTheWindowOnTheMainThread) {
  WriteWave(File("long.wav"), 44100, 16, 2, 3.0);  // more than the first fill: refills follow
  List.Items = {File("long.wav")};
  // A stage that fails once the worker refills, as a source on a vanished disk would.
  Chain->TrackVolume().OnBufferLoad = [](TComponent*, PWaveHdr, bool&) {
    if (!IsMainThread()) throw EMMError("the disk went away");
  };
  int Raised = 0;
  bool OnMainThread = true;
  // The player's own handler is kept and called from the wrapper, so the window still reacts while
  // the test counts calls and notes the thread.
  auto PlayersHandler = Chain->OnError;
  Chain->OnError = [&] {
    ++Raised;
    OnMainThread = OnMainThread && IsMainThread();
    PlayersHandler();
  };
  Player->btnPlayClick();
  EXPECT_TRUE(Chain->Playing());
  EXPECT_TRUE(RunUntil([&] { return Raised > 0; }, 5000));
  EXPECT_TRUE(OnMainThread);
  EXPECT_EQ(SongLabel(), "Error Reading long.wav or Device is busy.");
  EXPECT_FALSE(Chain->Playing());
  // Pumps for 100 ms with a condition that never holds, giving a second error time to arrive;
  // there must be none.
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(Raised, 1);
  // With the failing stage cleared, the same song plays again.
  Chain->TrackVolume().OnBufferLoad = nullptr;
  Player->btnPlayClick();
  EXPECT_TRUE(Chain->Playing()) << "usable again";
}

TEST_F(PlayerChainRunTest, ASongLoadedAfterAStopStartsFromItsFirstSample) {
  WriteWave(File("a.wav"), 44100, 16, 2, 3.0);
  WriteWave(File("b.wav"), 44100, 16, 2, 3.0);
  List.Items = {File("a.wav"), File("b.wav")};
  Player->btnPlayClick();
  // After Stop, Next only loads b, which changes the chain's file but not the focused row.
  Player->btnStopClick();
  Player->btnNextClick();  // loads b without playing
  ASSERT_EQ(Chain->FileName(), File("b.wav"));
  Player->btnPlayClick();  // the focused row: a
  EXPECT_TRUE(Chain->Playing());
  EXPECT_EQ(Chain->FileName(), File("a.wav"));
  // The first fill took a whole set of buffers of the song, not one silent frame.
  EXPECT_GT(Chain->FilePosition(), 500);
}

TEST_F(PlayerChainRunTest, PlayAfterTheListEndedPlaysTheWholeSongAgain) {
  WriteWave(File("a.wav"), 44100, 16, 2, 3.0);
  List.Items = {File("a.wav")};
  for (int Round = 1; Round <= 2; ++Round) {
    const std::string Capture = File("heard" + std::to_string(Round) + ".wav");
    // Each round captures to its own file, so the second round's size check measures only the
    // second play.
    setenv("TARQ_AUDIO_DEVICE", ("capture:" + Capture + ",fast").c_str(), 1);
    Player->btnPlayClick();
    EXPECT_TRUE(Chain->Playing()) << "round " << Round;
    EXPECT_GT(Chain->FilePosition(), 500) << "round " << Round << ": the first fill took the song's start";
    ASSERT_TRUE(RunUntil([&] { return !Player->PlayRequested(); }, 10000)) << "round " << Round;
    // The capture file is checked only once it exists, so this waits for it after the list has
    // ended.
    ASSERT_TRUE(RunUntil([&] { return std::filesystem::exists(Capture); }, 5000)) << "round " << Round;
    // Three seconds of 44.1 kHz 16-bit stereo behind the header, whatever the last buffer adds.
    EXPECT_GE(std::filesystem::file_size(Capture), 44u + 3 * 176400) << "round " << Round;
  }
}
