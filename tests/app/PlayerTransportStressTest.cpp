// The transport under fire: Open, Play, Pause, Stop, Next, Previous, a new list and row clicks
// in random order and at random moments, against the real chain on a device that completes
// buffers from its own thread. The order of commands is fixed by the seed; how they interleave
// with the output's worker is not, which is the point. After every command that asks for a
// song, that song is the one the output starts: its tone is in the first buffer the output
// queues, and the device hears it.
#include <QCoreApplication>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <random>

#include "control/MediaKind.h"
#include "app/PlayerChain.h"
#include "dsp/Volume.h"
#include "platform/msgloop/MessageQueue.h"
#include "platform/sync/Sync.h"
#include "tests/app/PlayerFixture.h"

namespace {

constexpr int kRate = 22050;
// Each song is one tone, an octave apart, so any buffer of it tells which song it is.
constexpr double kTones[] = {500, 1000, 2000, 4000};
constexpr int kSongs = 4;
// Longer than the first fill of 32 buffers of 1024 frames, so refills run on the worker.
constexpr double kSongSeconds = 3.0;
constexpr int kFrameBytes = 4;  // 16-bit stereo
// The equalizer's first frames of a run are its transient; the tone is read after them.
constexpr int kSettleFrames = 256;
constexpr int kMinReadFrames = 512;

void WriteTone(const std::string& Path, double Frequency) {
  const int Frames = static_cast<int>(kRate * kSongSeconds);
  std::vector<int16_t> Samples(static_cast<size_t>(Frames) * 2);
  for (int f = 0; f < Frames; ++f)
    Samples[2 * f] = Samples[2 * f + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * Frequency * f / kRate));
  WritePcmWave(Path, kRate, 16, 2, std::string(reinterpret_cast<const char*>(Samples.data()), Samples.size() * 2));
}

// Which song's tone a buffer carries, by counting zero crossings of the left channel; -1 for a
// buffer too short to tell or silent.
int ToneOf(const char* Data, uint32_t Bytes) {
  const int Frames = static_cast<int>(Bytes / kFrameBytes);
  if (Frames - kSettleFrames < kMinReadFrames) return -1;
  const auto* Samples = reinterpret_cast<const int16_t*>(Data);
  int Crossings = 0;
  for (int f = kSettleFrames + 1; f < Frames; ++f)
    if ((Samples[2 * f - 2] < 0) != (Samples[2 * f] < 0)) ++Crossings;
  if (Crossings == 0) return -1;
  const double Heard = Crossings * kRate / (2.0 * (Frames - kSettleFrames - 1));
  int Best = 0;
  for (int i = 1; i < kSongs; ++i)
    if (std::abs(std::log2(Heard / kTones[i])) < std::abs(std::log2(Heard / kTones[Best]))) Best = i;
  return std::abs(std::log2(Heard / kTones[Best])) < 0.5 ? Best : -1;
}

// The plain list, remembering what it handed out last.
class TWatchedList : public TBasicPlayList {
 public:
  void GetNextItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) override {
    TBasicPlayList::GetNextItem(Name, Index, FileMode, CDDrive);
    HandedOut = Name;
  }
  void GetPreviousItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) override {
    TBasicPlayList::GetPreviousItem(Name, Index, FileMode, CDDrive);
    HandedOut = Name;
  }
  std::string HandedOut;
};

struct TStressRun {
  uint32_t Seed;
  const char* Device;  // "fast": a capture file written at full speed; "null": paced by the clock
  int Steps;
};

void PrintTo(const TStressRun& Run, std::ostream* Out) {
  *Out << "seed " << Run.Seed << ", " << Run.Device << ", " << Run.Steps << " steps";
}

class PlayerTransportStress : public ::testing::TestWithParam<TStressRun> {
 protected:
  void SetUp() override {
    TestApp();
    Folder = std::filesystem::temp_directory_path() /
             ("tarq-transport-stress-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam().Seed));
    std::filesystem::create_directories(Folder);
    setenv("TARQ_PLAYER_HOME", (Folder / "home").c_str(), 1);
    const std::string Device = GetParam().Device;
    setenv("TARQ_AUDIO_DEVICE", Device == "fast" ? ("capture:" + (Folder / "out.wav").string() + ",fast").c_str() : "null", 1);
    for (int i = 0; i < kSongs; ++i) {
      Songs.push_back((Folder / ("tone" + std::to_string(i) + ".wav")).string());
      WriteTone(Songs.back(), kTones[i]);
    }
    Chain = std::make_unique<TPlayerChain>();
    Player = std::make_unique<TMusicPlayer>(*Chain, List);
    Player->CommandLineDetector.stop();
    Player->SetQuestion([](const std::string&) { return true; });
    Player->SetDialogRunner([this](TFileDialog& Dialog) {
      Dialog.Files = SomeSongs();
      Dialog.FileName = Dialog.Files.front();
      return true;
    });
    // The start of a run fills the output's buffers on the main thread; refills come from the
    // worker. Only the main thread's buffers are kept, with the song the chain had then.
    Chain->TrackVolume().OnBufferFilled = [this](TComponent*, PWaveHdr Header) {
      if (!IsMainThread()) return;
      StartFills.push_back({ToneOf(Header->lpData, Header->dwBytesRecorded), Chain->FileName()});
    };
  }

  void TearDown() override {
    Player.reset();
    Chain.reset();
    PumpMessages();
    setenv("TARQ_AUDIO_DEVICE", "null", 1);
    std::filesystem::remove_all(Folder);
  }

  std::vector<std::string> SomeSongs() {
    std::vector<std::string> Names;
    const int Count = Pick(1, 3);
    for (int i = 0; i < Count; ++i) Names.push_back(Songs[static_cast<size_t>(Pick(0, kSongs - 1))]);
    return Names;
  }

  // The last steps, for the failure message.
  void Remember(int Step, const std::string& What) {
    Recent.push_back("step " + std::to_string(Step) + " " + What + ": " + (Chain->Playing() ? "playing " : "") +
                     (Chain->Paused() ? "paused " : "") + std::string(FileNamePart(Chain->FileName())));
    if (Recent.size() > 8) Recent.pop_front();
  }
  std::string History() const {
    std::string Text = "\nlast steps:";
    for (const std::string& Line : Recent) Text += "\n  " + Line;
    return Text;
  }

  int Pick(int From, int To) { return std::uniform_int_distribution<int>(From, To)(Random); }

  int SongIndex(const std::string& Name) const {
    for (int i = 0; i < kSongs; ++i)
      if (Songs[static_cast<size_t>(i)] == Name) return i;
    return -1;
  }

  bool PlayLit() const { return Player->btnPlay->BitmapIndex() == kPlayLit; }

  // One command, as the user gives it; returns its name for the failure messages.
  std::string Command() {
    switch (Pick(0, 12)) {
      case 0:
      case 1:
        Player->btnPlayClick();
        return "Play";
      case 2:
      case 3:
        Player->btnNextClick();
        return "Next";
      case 4:
        Player->btnPreviousClick();
        return "Previous";
      case 5:
        Player->btnStopClick();
        return "Stop";
      case 6:
        Player->btnPauseClick();
        return "Pause";
      case 7:
        Player->btnOpenClick();
        return "Open";
      case 8:
        // A playlist file replaces the list, as the playlist window opens one: the output is
        // closed and the first item loaded, not started.
        Player->StopForNewPlayList();
        List.Items = SomeSongs();
        List.Cursor = 0;
        List.Focused = 0;
        Player->SetPlayRequested(false);
        Player->NextClick();
        return "Open a playlist";
      case 9:
        List.Focused = Pick(0, std::max(List.ItemCount() - 1, 0));
        return "Focus a row";
      case 10:
        List.Repeat = !List.Repeat;
        return "Repeat";
      case 11: {
        // The playlist window's New: stop, and an empty list.
        const bool StopExpected = Player->StopExpected();
        Player->StopClick();
        Player->SetStopExpected(StopExpected);
        List.Items.clear();
        List.Cursor = List.Focused = 0;
        return "New list";
      }
      default:
        // A double click on a row.
        if (List.ItemCount() == 0) return "Double click on nothing";
        Player->SetPlayRequested(true);
        List.Cursor = Pick(0, List.ItemCount() - 1);
        Player->NextClick();
        return "Double click";
    }
  }

  // Serves the queue and the Qt loop for a random while: often not at all, so commands also
  // come back to back while the worker refills.
  void Pause() {
    const int Kind = Pick(0, 9);
    const int Ms = Kind < 5 ? 0 : Kind < 9 ? Pick(0, 3) : Pick(3, 30);
    const uint32_t Until = GetTickCount() + static_cast<uint32_t>(Ms);
    do {
      PumpMessages();
      QCoreApplication::processEvents();
    } while (static_cast<int32_t>(Until - GetTickCount()) > 0);
  }

  // The device hears the run that was just started (nothing is served meanwhile, so the run
  // cannot end or change).
  bool DeviceHears() {
    const uint32_t Until = GetTickCount() + 5000;
    while (Chain->OutputPosition() <= 0 && static_cast<int32_t>(Until - GetTickCount()) > 0) SleepMs(1);
    return Chain->OutputPosition() > 0;
  }

  void CheckCommand(const std::string& What, bool WasPaused, const std::string& FileBefore, size_t FillsBefore) {
    SCOPED_TRACE(What);
    const bool Wanted = Player->PlayRequested() && PlayLit();
    // The player says it plays exactly when the output does.
    ASSERT_EQ(Wanted, Chain->Playing()) << "the player shows playing exactly when the output plays" << History();
    if (!Wanted) return;
    ++PlaysChecked;
    if (StartFills.size() == FillsBefore) {
      // Nothing started: the song playing plays on, or a paused one resumes (Play and Next on
      // a paused song resume it).
      ASSERT_EQ(Chain->FileName(), FileBefore) << "a new song was loaded but not started" << History();
      if (WasPaused) ++Resumes;
      return;
    }
    ASSERT_EQ(Chain->FileName(), List.HandedOut) << "the song the list handed out is the one loaded" << History();
    ASSERT_EQ(StartFills[FillsBefore].Tone, SongIndex(List.HandedOut)) << "the first buffer is that song's" << History();
    ASSERT_TRUE(DeviceHears()) << History();
    ++StartsChecked;
  }

  // Every start since the last look: the first buffer carries the tone of the chain's song.
  void CheckStartFills(size_t From) {
    for (size_t i = From; i < StartFills.size(); ++i) {
      if (StartFills[i].Tone >= 0) {
        ASSERT_EQ(StartFills[i].Tone, SongIndex(StartFills[i].File)) << "a start that followed an end" << History();
      }
    }
  }

  struct TFill {
    int Tone;
    std::string File;
  };
  std::filesystem::path Folder;
  std::vector<std::string> Songs;
  TWatchedList List;
  std::unique_ptr<TPlayerChain> Chain;
  std::unique_ptr<TMusicPlayer> Player;
  std::mt19937 Random;
  std::vector<TFill> StartFills;
  std::deque<std::string> Recent;
  int PlaysChecked = 0, StartsChecked = 0, Resumes = 0;
};

TEST_P(PlayerTransportStress, EveryPlayStartsTheSongAskedFor) {
  const TStressRun Run = GetParam();
  Random.seed(Run.Seed);
  std::printf("seed %u, device %s, %d steps\n", Run.Seed, Run.Device, Run.Steps);
  List.Items = {Songs[0], Songs[1], Songs[2], Songs[3]};
  for (int Step = 0; Step < Run.Steps; ++Step) {
    SCOPED_TRACE("step " + std::to_string(Step));
    const bool WasPaused = Chain->Paused();
    const std::string FileBefore = Chain->FileName();
    const size_t FillsBefore = StartFills.size();
    List.HandedOut.clear();
    const std::string What = Command();
    Remember(Step, What);
    ASSERT_NO_FATAL_FAILURE(CheckCommand(What, WasPaused, FileBefore, FillsBefore));
    const size_t FillsBeforePause = StartFills.size();
    Pause();
    ASSERT_NO_FATAL_FAILURE(CheckStartFills(FillsBeforePause));
    ASSERT_EQ(Player->PlayRequested() && PlayLit(), Chain->Playing())
        << "the player shows playing exactly when the output plays" << History();
  }
  Player->btnStopClick();
  EXPECT_FALSE(Chain->Playing());
  std::printf("%d commands found the player playing, %d started a song (all checked), %d resumed one\n",
              PlaysChecked, StartsChecked, Resumes);
  EXPECT_GT(StartsChecked, Run.Steps / 20) << "the run exercised starts";
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlayerTransportStress,
                         ::testing::Values(TStressRun{19001, "fast", 2000}, TStressRun{19002, "null", 2000},
                                           TStressRun{19003, "fast", 2000}),
                         [](const ::testing::TestParamInfo<TStressRun>& Info) {
                           return "Seed" + std::to_string(Info.param.Seed) + "_" + Info.param.Device;
                         });

}  // namespace
