#include "control/PlaybackController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "control/FailureReason.h"
#include "control/StreamProbe.h"
#include "control/TimeText.h"
#include "dsp/Equalizer.h"
#include "dsp/Volume.h"
#include "engine/Errors.h"
#include "platform/msgloop/MessageQueue.h"
#include "playlist/CueItem.h"
#include "playlist/EntryLocation.h"

namespace {

constexpr const char* kEndOfList = "0";
constexpr const char* kIdleLabel = "Tarq Music Player";
constexpr const char* kResetTimeLine = "0:00      0:00";

// Band edges in hertz, band 0 (64 Hz) to band 6 (16.5 kHz).
constexpr float kBandEdges[kBandCount][2] = {{0, 64},      {64, 260},   {260, 1000},  {1000, 2000},
                                              {2000, 4000}, {4000, 8300}, {8300, 16500}};
constexpr int kBandLimit = 16;
// Half the balance range is 16384; this is about six percent of it.
constexpr int kBalanceDeadZone = 985;

bool IsItemName(const std::string& Name) { return !Name.empty() && Name != kEndOfList; }

std::string NamePart(const std::string& Path) { return std::string(FileNamePart(Path)); }

int Percent(int Position, int MaxValue) {
  return static_cast<int>(std::trunc(static_cast<double>(Position) / MaxValue * 100));
}

std::string CDTrackLabel(int Index, char Drive) {
  return "Track " + std::to_string(Index + 1) + "  (" + std::string(1, Drive) + ":)";
}

}  // namespace

// What observers are told about is found by comparing the state before and after an operation.
struct TPlaybackController::TSnapshot {
  TPlaybackStatus Status;
  std::string Item;
  int Volume;
};

// Marks one command; the outermost one tells the observers what it changed when it ends.
class TPlaybackController::TOperation {
 public:
  explicit TOperation(TPlaybackController& Owner) : FOwner(Owner) {
    if (FOwner.FDepth++ == 0) FOwner.FBefore = std::make_unique<TSnapshot>(FOwner.Snapshot());
  }
  ~TOperation() {
    if (--FOwner.FDepth > 0) return;
    const TSnapshot After = FOwner.Snapshot();
    unsigned Changes = FOwner.FPending | pcDisplay;
    FOwner.FPending = 0;
    if (After.Status != FOwner.FBefore->Status) Changes |= pcStatus;
    if (After.Item != FOwner.FBefore->Item) Changes |= pcItem;
    if (After.Volume != FOwner.FBefore->Volume) Changes |= pcVolume;
    FOwner.Notify(Changes);
  }
  TOperation(const TOperation&) = delete;
  TOperation& operator=(const TOperation&) = delete;

 private:
  TPlaybackController& FOwner;
};

TPlaybackController::TPlaybackController(IPlayerEngine& Engine, IPlayerItems& Items)
    : FEngine(Engine), FItems(Items), FProbe(std::make_unique<TStreamProbe>()) {
  TMMEQFilterList& Filters = FEngine.EQ().Filters();
  for (const auto& Band : kBandEdges) Filters.Add(Band[0], Band[1], 0.0f);
  FEngine.TrackVolume().SetVolume(FVolume);
  FEngine.TrackVolume().SetPanning(FBalance);
  const std::string Drive = FEngine.DriveLetter();
  if (Drive.size() == 1) FCDDrive = Drive[0];
  FEngine.OnStart = [this] { WaveOutStart(); };
  FEngine.OnStop = [this] { WaveOutStop(); };
  FEngine.OnError = [this] { WaveOutError(); };
  Later = [](std::function<void()> Task) { PostToMainThread(std::move(Task)); };
}

TPlaybackController::~TPlaybackController() {
  // The chain may outlive the controller and still report a stop while it winds down.
  FEngine.OnStart = nullptr;
  FEngine.OnStop = nullptr;
  FEngine.OnError = nullptr;
}

// ---- Observers ----------------------------------------------------------------------------------

TPlaybackController::TSnapshot TPlaybackController::Snapshot() { return {PlaybackStatus(), FSong.Name, FVolume}; }

int TPlaybackController::AddObserver(std::function<void(unsigned)> Observer) {
  FObservers.emplace_back(FNextObserverId, std::move(Observer));
  return FNextObserverId++;
}

void TPlaybackController::RemoveObserver(int Id) {
  std::erase_if(FObservers, [Id](const auto& Entry) { return Entry.first == Id; });
}

void TPlaybackController::Notify(unsigned Changes) {
  // An observer may remove itself (or another) while being told.
  const auto Observers = FObservers;
  for (const auto& [Id, Observer] : Observers) Observer(Changes);
}

// ---- The face ---------------------------------------------------------------------------------

void TPlaybackController::SetLamps(bool Play, bool Pause) {
  FDisplay.PlayLamp = Play;
  FDisplay.PauseLamp = Pause;
}

void TPlaybackController::SetSongLabel(const std::string& Text) {
  TOperation Op(*this);
  FDisplay.SongLabel = Text;
  FDisplay.ErrorReason.clear();
}

void TPlaybackController::ShowFileNameLabel() {
  const std::string Name = FEngine.FileName();
  FDisplay.SongLabel = Name.empty() ? kIdleLabel : NamePart(Name);
}

void TPlaybackController::SetSong(const std::string& Name, const TSongTags* Tags, const std::string& Picture) {
  FSong = TSongInfo{};
  FSong.Name = Name;
  FSong.PicturePath = Picture;
  if (Tags == nullptr) {
    FSong.Title = "Track " + std::to_string(FCurrentIndex + 1);
    return;
  }
  FSong.Title = Tags->HasTitle && !Tags->Title.empty() ? Tags->Title : NamePart(Name);
  FSong.Artist = Tags->Artist;
  FSong.Album = Tags->Album;
}

// ---- Transport ----------------------------------------------------------------------------------

// A cue sheet track is there when its sheet is; what the sheet names is checked when it plays.
bool TPlaybackController::FileIsPresent(const std::string& Name) const {
  std::error_code Error;
  const std::optional<TCueItemName> CueItem = ParseCueItemName(Name);
  return std::filesystem::is_regular_file(CueItem ? CueItem->CuePath : Name, Error);
}

void TPlaybackController::ReWire(bool OldFileMode) {
  if (FFileMode == OldFileMode) return;
  if (FFileMode) {
    FEngine.UseFileChain();
  } else {
    FEngine.UseCDChain();
    FEngine.ReadTOC();
  }
}

// The chain follows the item's kind; a name handed out opens, the end of the list resets.
void TPlaybackController::OpenOrReset(const std::string& Name, bool OldFileMode) {
  ReWire(OldFileMode);
  if (IsItemName(Name))
    OpenItem(Name);
  else
    ResetPlayer();
}

void TPlaybackController::btnPlayClick() {
  TOperation Op(*this);
  if (FDisplay.PlayLamp) return;
  FCurrentIndex = FItems.SyncCursorToFocus();
  FPlayRequested = true;
  if (FItems.ItemCount() == 0) {
    SetLamps(false, false);
    if (AskForSongs) AskForSongs();
  } else {
    SetLamps(true, false);
  }
  btnNextClick();
}

void TPlaybackController::btnNextClick() {
  TOperation Op(*this);
  if (FItems.ItemCount() == 0) return;
  const bool OldFileMode = FFileMode;
  std::string Name;
  FItems.GetNextItem(Name, FCurrentIndex, FFileMode, FCDDrive);
  while (FFileMode && IsItemName(Name) && !FileIsPresent(Name)) {
    if (!AskToSkipMissing || !AskToSkipMissing(Name)) {
      btnStopClick();
      return;
    }
    FItems.GetNextItem(Name, FCurrentIndex, FFileMode, FCDDrive);
  }
  if (FEngine.Playing() || FEngine.Paused()) FStopExpected = true;
  OpenOrReset(Name, OldFileMode);
  FStopExpected = false;
}

void TPlaybackController::btnPreviousClick() {
  TOperation Op(*this);
  if (FItems.ItemCount() == 0) return;
  const bool OldFileMode = FFileMode;
  std::string Name;
  FItems.GetPreviousItem(Name, FCurrentIndex, FFileMode, FCDDrive);
  // Missing files are passed over without asking when going back.
  while (FFileMode && IsItemName(Name) && FCurrentIndex >= 0 && FCurrentIndex < FItems.ItemCount() &&
         !FileIsPresent(Name))
    FItems.GetPreviousItem(Name, FCurrentIndex, FFileMode, FCDDrive);
  FStopExpected = true;
  OpenOrReset(Name, OldFileMode);
  // The output's stop comes inside the calls above. Left set, it would swallow the end of the
  // song that a Previous on a paused song resumes, and the player would stay lit in silence.
  FStopExpected = false;
}

void TPlaybackController::btnPauseClick() {
  TOperation Op(*this);
  if (FFileMode ? FEngine.FileName().empty() : FCurrentIndex == -1) return;
  if (FEngine.Paused()) {
    FEngine.Restart();
    SetTimer(true);
    SetLamps(true, false);
  } else if (FEngine.Playing()) {
    FEngine.Pause();
    SetTimer(false);  // the position stands still: nothing to show until it goes on
    SetLamps(false, true);
  }
}

void TPlaybackController::btnStopClick() {
  TOperation Op(*this);
  SetLamps(false, false);
  SetTimer(false);
  FDisplay.ErrorReason.clear();
  FStopExpected = true;
  FPlayRequested = false;
  FEngine.Stop();
}

void TPlaybackController::AddSongs(const std::vector<std::string>& Names) {
  TOperation Op(*this);
  if (Names.empty()) return;
  const TMediaKind Kind = GetMediaKind(Names.front());
  if (IsFileSongKind(Kind) || Kind == mkCDTrack) {
    FItems.AddDialogFiles(Names);
  } else if (Kind == mkPlayList) {
    FPlayRequested = false;
    if (FItems.OpenPlayList(Names.front(), false)) btnNextClick();
  }
}

void TPlaybackController::ResetPlayer() {
  TOperation Op(*this);
  // The file is let go only behind a closed output: the chain is never asked to exchange it
  // under an open one.
  FEngine.Stop();
  FEngine.Close();
  FEngine.SetFileName("");
  FItems.SetCursor(0);
  FDisplay.ProgressPosition = 0;
  SetLamps(false, false);
  SetTimer(false);
  FDisplay.TimeLine = kResetTimeLine;
  FPlayRequested = false;
  FSong = TSongInfo{};
}

void TPlaybackController::OpenItem(const std::string& Name) {
  if (Name == kEndOfList) {
    ResetPlayer();
    return;
  }
  if (FFileMode) {
    TSongTags Tags;
    if (!ReadTags || !ReadTags(Name, Tags)) return;
    SetSong(Name, &Tags, ShowSong ? ShowSong(&Tags) : "");
    PlayMediaFile(Name);
    if (OnSongOpened) OnSongOpened(Name);
    return;
  }
  if (ShowSong) ShowSong(nullptr);
  SetSong(Name, nullptr, "");
  PlayCDTrack();
}

void TPlaybackController::PlayMediaFile(const std::string& Name) {
  const TMediaKind Kind = GetMediaKind(Name);
  if (!FPlayRequested) {
    // Nothing plays here, but the output may still be open (an error stops it and the next
    // song is loaded from inside that stop): the file is exchanged only behind a closed one.
    FEngine.Close();
    LoadMediaFile(Kind, Name);
    MMHiTimerTimer();
    return;
  }
  if (FEngine.Paused()) {
    SetLamps(true, false);
    FEngine.Restart();
    SetTimer(true);
    return;
  }
  FEngine.Stop();
  FEngine.Close();
  FEngine.SetFileName("");
  LoadMediaFile(Kind, Name);
  if (FEngine.FileName().empty()) {  // the load failed and said so
    PassOverUnplayable();
    return;
  }
  FUnplayableInARow = 0;
  SetLamps(true, false);
  FEngine.Start();
}

// The label keeps its fixed text; the reason goes beside it, and nothing of the song that
// failed stays on the face.
void TPlaybackController::ShowError(const std::string& Name, const std::string& Reason) {
  FDisplay.SongLabel = "Error Reading " + NamePart(Name) + " or Device is busy.";
  FDisplay.ErrorReason = Reason;
  FDisplay.SampleRate.clear();
  FDisplay.KHz.clear();
  FDisplay.Layer.clear();
  FDisplay.LayerNo.clear();
  FDisplay.TimeLine = kResetTimeLine;
  FDisplay.ProgressPosition = 0;
  FDisplay.ProgressMax = 0;
}

void TPlaybackController::ShowLoadError(const std::string& Name, const std::string& Why) {
  ShowError(Name, DescribeFailure(Name, Why, true));
  FPlayRequested = false;
  SetLamps(false, false);
}

// A song that cannot be played is passed over for the next one, as long as the list holds one
// that may play; the next is opened from the main loop, so a long run of bad files does not
// nest calls.
void TPlaybackController::PassOverUnplayable() {
  if (++FUnplayableInARow >= FItems.ItemCount()) {
    FUnplayableInARow = 0;
    return;
  }
  FPlayRequested = true;
  Later([this] {
    if (FPlayRequested && FEngine.FileName().empty()) btnNextClick();
  });
}

// Lossless files show their rate and depth as wave files do; lossy ones their average bit rate
// and their codec where an MP3 shows its layer.
void TPlaybackController::ShowCodecLabels(const std::string& Name) {
  const TCodecLabels Labels = FProbe->ReadCodec(Name);
  if (Labels.Bits > 0) {
    FDisplay.SampleRate = std::to_string(Labels.SampleRate / 1000);
    FDisplay.KHz = "KHz";
    FDisplay.Layer = std::to_string(Labels.Bits) + "-bit";
  } else {
    FDisplay.SampleRate = Labels.BitRate > 0 ? std::to_string(Labels.BitRate) : "VBR";
    FDisplay.KHz = "Bit";
    FDisplay.Layer = Labels.Codec;
  }
  FDisplay.Mono = Labels.Channels == 1;
  FDisplay.LayerNo.clear();
}

void TPlaybackController::ShowMpegLabels(const std::string& Name) {
  const TMpegLabels Labels = FProbe->ReadMpeg(Name);
  if (Labels.BitRate > 0) {
    FDisplay.SampleRate = std::to_string(Labels.BitRate);
    FDisplay.KHz = "Bit";
  } else {
    FDisplay.KHz = "MP3";
    FDisplay.SampleRate = "VBR";
  }
  FDisplay.Mono = Labels.Mono;
  FDisplay.LayerNo = Labels.Layer == 1 ? "I" : Labels.Layer == 2 ? "II" : "III";
}

void TPlaybackController::ShowWaveLabels(const std::string& Name) {
  const TWaveLabels Labels = FProbe->ReadWave(Name);
  FDisplay.SampleRate = std::to_string(Labels.SampleRate / 1000);
  FDisplay.KHz = "KHz";
  FDisplay.Mono = Labels.Channels == 1;
  const int Bits = Labels.Bits;
  const bool Known = Bits == 4 || Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32;
  FDisplay.Layer = std::to_string(Known ? Bits : 0) + "-bit";
  FDisplay.LayerNo.clear();
}

void TPlaybackController::LoadMediaFile(TMediaKind Kind, const std::string& Name) {
  FDisplay.Layer = "Layer";
  FEngine.SetBuffers(4096, 32);
  try {
    if (Kind == mkWave)
      ShowWaveLabels(Name);
    else if (Kind == mkCodec || Kind == mkCueTrack)
      ShowCodecLabels(Name);
    else
      ShowMpegLabels(Name);
    FEngine.SetFileName(Name);
  } catch (const std::exception& Error) {
    ShowLoadError(Name, Error.what());
    return;
  }
  FDisplay.SongLabel = NamePart(FEngine.FileName());
  FCurrentIndex += 1;
  FDisplay.ProgressMax = FEngine.PlayLength();
  FDisplay.ProgressPosition = FEngine.FilePosition();
  FSong.LengthMs = FEngine.PlayLength();
}

void TPlaybackController::SelectCDDrive() {
  if (FEngine.DriveLetter() == "Invalid DeviceID") FEngine.SetDeviceID(0);
  const std::string Current = FEngine.DriveLetter();
  if (Current.size() == 1 && Current[0] != FCDDrive) {
    // Drives are numbered in the order of their letters.
    FEngine.SetDeviceID(FEngine.DeviceID() + (FCDDrive - Current[0]));
    FEngine.ReadTOC();
  }
}

void TPlaybackController::StartCDTrack(bool OnlyAudio) {
  SelectCDDrive();
  TCDTrackInfo Track;
  if (!FEngine.TrackInfo(FCurrentIndex, Track)) {
    ShowLoadError("Track " + std::to_string(FCurrentIndex + 1), "no such track");
    return;
  }
  FDisplay.ProgressMax = CDTrackMilliseconds(Track.Length);
  FSong.LengthMs = FDisplay.ProgressMax;
  if (OnlyAudio && !Track.Audio) return;
  FEngine.SetCopyParams(Track.Start, Track.Length);
  FEngine.Start();
}

void TPlaybackController::PlayCDTrack() {
  FDisplay.SongLabel = CDTrackLabel(FCurrentIndex, FCDDrive);
  FDisplay.SampleRate = "44";
  FDisplay.KHz = "KHZ";
  FDisplay.Layer = "16-Bit";
  FDisplay.Mono = false;
  FDisplay.LayerNo.clear();
  FEngine.SetBuffers(4096, 64);
  FDisplay.ProgressPosition = FEngine.OutputPosition();
  if (!FPlayRequested) {
    MMHiTimerTimer();
    return;
  }
  SetLamps(true, false);
  if (FEngine.Paused()) {
    FEngine.Restart();
    SetTimer(true);
    return;
  }
  const bool WasPlaying = FEngine.Playing();
  FEngine.Stop();
  FEngine.Close();
  // From a stopped output a data track is not started, although the lamp shows Play.
  StartCDTrack(!WasPlaying);
}

void TPlaybackController::WaveOutStart() {
  TOperation Op(*this);
  SetTimer(true);
  FDisplay.ErrorReason.clear();
}

void TPlaybackController::WaveOutStop() {
  TOperation Op(*this);
  if (!FStopExpected) {
    btnNextClick();
    return;
  }
  FStopExpected = false;
  SetTimer(false);
}

void TPlaybackController::WaveOutError() {
  TOperation Op(*this);
  const std::string Name = FEngine.FileName();
  ShowError(Name, DescribeFailure(Name, FEngine.ErrorText(), false));
  FPlayRequested = false;
  FEngine.Stop();
  FEngine.Close();
  SetLamps(false, false);
}

void TPlaybackController::StopForNewPlayList() {
  TOperation Op(*this);
  FStopExpected = true;
  FEngine.Stop();
  FEngine.Close();
  FStopExpected = false;
  FEngine.SetFileName("");
  FCurrentIndex = 0;
  FSong = TSongInfo{};
}

void TPlaybackController::Shutdown() {
  TOperation Op(*this);
  FPlayRequested = false;
  SetTimer(false);
  FStopExpected = true;
  FEngine.Stop();
  FEngine.Close();
  FEngine.CloseDevice();
}

void TPlaybackController::PlayAddedFrom(int Row) {
  TOperation Op(*this);
  if (FPlayRequested) return;
  FPlayRequested = true;
  FItems.SetCursor(Row);
  FCurrentIndex = Row;
  btnNextClick();
}

bool TPlaybackController::IsPlayingFile(const std::string& Name) const {
  if (!FFileMode || !(FEngine.Playing() || FEngine.Paused())) return false;
  const std::string Current = FEngine.FileName();
  if (Current.empty()) return false;
  std::error_code Error;
  // Another spelling of the same path, or a link to it, is the same song.
  return Current == Name || std::filesystem::equivalent(Current, Name, Error);
}

// ---- Position display ---------------------------------------------------------------------------

void TPlaybackController::MMHiTimerTimer() {
  TOperation Op(*this);
  if (FDisplay.TimerSuspended) return;
  if (FFileMode) {
    // A file that plays on past the length it was loaded with (an MPEG file whose header
    // counted short) has its length corrected as it plays.
    FDisplay.ProgressMax = std::max(FDisplay.ProgressMax, FEngine.PlayLength());
    FSong.LengthMs = FDisplay.ProgressMax;
    const int32_t Position = FEngine.FilePosition();
    FDisplay.ProgressPosition = std::clamp(Position, 0, std::max(FDisplay.ProgressMax, 0));
    if (!FEngine.FileName().empty()) ShowFileNameLabel();
    if (Position == -1) return;
    FDisplay.TimeLine = PlayerTimeLine(Position, FDisplay.ProgressMax);
    return;
  }
  FDisplay.ProgressPosition = std::clamp(FEngine.OutputPosition(), 0, std::max(FDisplay.ProgressMax, 0));
  TCDTrackInfo Track;
  const int32_t Length = FEngine.TrackInfo(FCurrentIndex, Track) ? CDTrackMilliseconds(Track.Length) : 0;
  FDisplay.SongLabel = CDTrackLabel(FCurrentIndex, FCDDrive);
  FDisplay.TimeLine = PlayerTimeLine(FDisplay.ProgressPosition, Length);
}

void TPlaybackController::PlayProgressTrack(int32_t PositionMs) {
  TOperation Op(*this);
  // Seeking works only in a file that is playing.
  if (!FPlayRequested || !FFileMode) {
    FDisplay.ProgressPosition = 0;
    return;
  }
  FDisplay.ProgressPosition = PositionMs;
  FDisplay.TimerSuspended = true;
  FDisplay.SongLabel = "Position:  " + PlayerTimeText(PositionMs) + "/" + PlayerTimeText(FDisplay.ProgressMax);
}

void TPlaybackController::PlayProgressTrackEnd(int32_t PositionMs) {
  TOperation Op(*this);
  if (FFileMode) {
    if (FEngine.FileName().empty()) {
      FDisplay.SongLabel = kIdleLabel;
    } else {
      FEngine.SetFilePosition(PositionMs);
      FDisplay.ProgressPosition = PositionMs;
      ShowFileNameLabel();
      Mark(pcSeeked);
    }
  }
  FDisplay.TimerSuspended = false;
}

// ---- Commands for remotes and keys --------------------------------------------------------------

TPlaybackStatus TPlaybackController::PlaybackStatus() const {
  if (FEngine.Paused()) return psPaused;
  return FEngine.Playing() ? psPlaying : psStopped;
}

void TPlaybackController::Play() {
  TOperation Op(*this);
  if (FEngine.Paused())
    btnPauseClick();
  else if (!FEngine.Playing())
    btnPlayClick();
}

void TPlaybackController::Pause() {
  TOperation Op(*this);
  if (FEngine.Playing()) btnPauseClick();
}

void TPlaybackController::PlayPause() {
  TOperation Op(*this);
  if (FEngine.Playing())
    btnPauseClick();
  else
    Play();
}

void TPlaybackController::Stop() { btnStopClick(); }
void TPlaybackController::Next() { btnNextClick(); }
void TPlaybackController::Previous() { btnPreviousClick(); }

bool TPlaybackController::CanSeek() const { return FFileMode && FPlayRequested && !FEngine.FileName().empty(); }

void TPlaybackController::SeekTo(int64_t PositionMs) {
  FEngine.SetFilePosition(static_cast<int32_t>(PositionMs));
  FDisplay.ProgressPosition = static_cast<int32_t>(PositionMs);
  FDisplay.TimeLine = PlayerTimeLine(static_cast<int32_t>(PositionMs), FDisplay.ProgressMax);
  Mark(pcSeeked);
}

void TPlaybackController::SeekBy(int64_t OffsetMs) {
  TOperation Op(*this);
  if (!CanSeek()) return;
  const int64_t Length = FEngine.PlayLength();
  const int64_t Now = std::max<int64_t>(FEngine.FilePosition(), 0);
  SeekTo(std::clamp<int64_t>(Now + OffsetMs, 0, std::max<int64_t>(Length, 0)));
}

void TPlaybackController::SetPosition(int64_t PositionMs) {
  TOperation Op(*this);
  if (!CanSeek() || PositionMs < 0 || PositionMs > FEngine.PlayLength()) return;
  SeekTo(PositionMs);
}

int64_t TPlaybackController::PositionMs() {
  if (FFileMode) return std::max<int32_t>(FEngine.FilePosition(), 0);
  return std::max<int32_t>(FEngine.OutputPosition(), 0);
}

double TPlaybackController::VolumeLevel() const { return static_cast<double>(FVolume) / kVolumeMax; }

void TPlaybackController::SetVolumeLevel(double Level) {
  SetVolume(static_cast<int>(std::lround(std::clamp(Level, 0.0, 1.0) * kVolumeMax)));
}

bool TPlaybackController::CanGoNext() const { return FItems.ItemCount() > 0; }

bool TPlaybackController::CanGoPrevious() const { return FItems.ItemCount() > 0; }

void TPlaybackController::OpenUris(const std::vector<std::string>& Uris) {
  TOperation Op(*this);
  std::vector<std::string> Names;
  for (const std::string& Uri : Uris) {
    // Only this machine's files play; other URLs are passed over.
    const std::string Path = HasUrlScheme(Uri) ? FileUrlPath(Uri) : Uri;
    if (CanBeName(Path)) Names.push_back(Path);
  }
  if (Names.empty()) return;
  const int OldCount = FItems.ItemCount();
  FItems.AddDroppedFiles(Names);
  if (FItems.ItemCount() == OldCount) return;
  // A remote's "open" means "play this now", whatever plays.
  if (FEngine.Playing() || FEngine.Paused()) btnStopClick();
  FPlayRequested = false;
  PlayAddedFrom(GetMediaKind(Names.front()) == mkPlayList ? 0 : OldCount);
}

// ---- Sound --------------------------------------------------------------------------------------

void TPlaybackController::SetVolume(int Value) {
  TOperation Op(*this);
  Value = std::clamp(Value, 0, kVolumeMax);
  if (Value == FVolume) return;
  FVolume = Value;
  FEngine.TrackVolume().SetVolumeValues(0, Value);
}

void TPlaybackController::SetBalance(int Value) {
  TOperation Op(*this);
  Value = std::clamp(Value, -kBalanceMax, kBalanceMax);
  if (Value == FBalance) return;
  FBalance = Value;
  FEngine.TrackVolume().SetVolumeValues(1, Value);
  Mark(pcSound);
}

int TPlaybackController::BandGain(int Band) const {
  const TMMEQFilterList& Filters = FEngine.EQ().Filters();
  if (Band < 0 || Band >= Filters.Count()) return 0;
  return static_cast<int>(std::trunc(Filters.Items(Band)->Gain()));
}

void TPlaybackController::ApplyBandGain(int Band, float Gain) {
  TMMEQFilterList& Filters = FEngine.EQ().Filters();
  if (Band < 0 || Band >= Filters.Count()) return;
  Filters.Items(Band)->SetValue(2, Gain);
  Mark(pcSound);
}

void TPlaybackController::SetBandGain(int Band, int Gain) {
  TOperation Op(*this);
  ApplyBandGain(Band, static_cast<float>(std::clamp(Gain, -kBandLimit, kBandLimit)));
}

void TPlaybackController::IncreaseAllBands() {
  TOperation Op(*this);
  TMMEQFilterList& Filters = FEngine.EQ().Filters();
  for (int i = 0; i < kBandCount && i < Filters.Count(); ++i)
    if (Filters.Items(i)->Gain() < kBandLimit) ApplyBandGain(i, Filters.Items(i)->Gain() + 1);
}

void TPlaybackController::DecreaseAllBands() {
  TOperation Op(*this);
  TMMEQFilterList& Filters = FEngine.EQ().Filters();
  for (int i = 0; i < kBandCount && i < Filters.Count(); ++i)
    if (Filters.Items(i)->Gain() > -kBandLimit) ApplyBandGain(i, Filters.Items(i)->Gain() - 1);
}

void TPlaybackController::ResetBands() {
  TOperation Op(*this);
  // Every band, so that a band whose slider already shows 0 cannot keep a stale gain.
  for (int i = 0; i < kBandCount; ++i) ApplyBandGain(i, 0.0f);
}

std::string TPlaybackController::VolumeControlTrack() {
  TOperation Op(*this);
  SetTimer(false);
  const std::string Value = std::to_string(Percent(FVolume, kVolumeMax)) + "%";
  FDisplay.SongLabel = "Volume:  " + Value;
  return Value;
}

std::string TPlaybackController::PanningControlTrack() {
  TOperation Op(*this);
  SetTimer(false);
  std::string Hint = "Center";
  if (FBalance < -kBalanceDeadZone)
    Hint = std::to_string(std::abs(Percent(FBalance, kBalanceMax))) + "% Left";
  else if (FBalance > kBalanceDeadZone)
    Hint = std::to_string(Percent(FBalance, kBalanceMax)) + "% Right";
  FDisplay.SongLabel = "Balance:  " + Hint;
  return Hint;
}

void TPlaybackController::SoundControlTrackEnd() {
  TOperation Op(*this);
  if (FFileMode)
    ShowFileNameLabel();
  else
    FDisplay.SongLabel = "Track " + std::to_string(FCurrentIndex + 1);  // the next tick adds the drive
  SetTimer(true);
}
