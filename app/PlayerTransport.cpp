// Opening items and the transport buttons of the player window.
#include <QApplication>
#include <QTimer>
#include <filesystem>

#include "app/MediaKind.h"
#include "app/MessageTexts.h"
#include "app/MusicPlayer.h"
#include "app/SongPicture.h"
#include "app/TimeText.h"
#include "engine/Errors.h"
#include "app/StreamProbe.h"
#include "playlist/CueItem.h"

namespace {

constexpr const char* kEndOfList = "0";

bool IsItemName(const std::string& Name) { return !Name.empty() && Name != kEndOfList; }

QString FileNameText(const std::string& Path) { return QString::fromStdString(std::string(FileNamePart(Path))); }

}  // namespace

// A cue sheet track is there when its sheet is; what the sheet names is checked when it plays.
bool TMusicPlayer::FileIsPresent(const std::string& Name) const {
  std::error_code Error;
  const std::optional<TCueItemName> CueItem = ParseCueItemName(Name);
  return std::filesystem::is_regular_file(CueItem ? CueItem->CuePath : Name, Error);
}

void TMusicPlayer::SetPlayLamp(bool On) {
  if (On && btnPlay->BitmapIndex() == kPlayUnlit) btnPlay->SetBitmapIndex(kPlayLit);
  if (!On && btnPlay->BitmapIndex() == kPlayLit) btnPlay->SetBitmapIndex(kPlayUnlit);
}

void TMusicPlayer::SetPauseLamp(bool On) {
  if (On && btnPause->BitmapIndex() == kPauseUnlit) btnPause->SetBitmapIndex(kPauseLit);
  if (!On && btnPause->BitmapIndex() == kPauseLit) btnPause->SetBitmapIndex(kPauseUnlit);
}

void TMusicPlayer::ReWire(bool OldFileMode) {
  if (FFileMode == OldFileMode) return;
  if (FFileMode) {
    FEngine.UseFileChain();
  } else {
    FEngine.UseCDChain();
    FEngine.ReadTOC();
  }
}

void TMusicPlayer::btnPlayClick() {
  if (btnPlay->BitmapIndex() != kPlayUnlit) return;
  FCurrentIndex = FPlayList.SyncCursorToFocus();
  if (FPlayList.ItemCount() == 0) {
    SetPlayLamp(false);
    SetPauseLamp(false);
    FPlayRequested = true;
    btnOpenClick();
  } else {
    FPlayRequested = true;
    SetPlayLamp(true);
    SetPauseLamp(false);
  }
  btnNextClick();
}

void TMusicPlayer::btnNextClick() {
  if (FPlayList.ItemCount() == 0) return;
  const bool OldFileMode = FFileMode;
  std::string Name;
  FPlayList.GetNextItem(Name, FCurrentIndex, FFileMode, FCDDrive);
  while (FFileMode && IsItemName(Name) && !FileIsPresent(Name)) {
    const std::string Text = "[" + Name + "] " + ReadMessageText("Messages", "NoFile") + "\n" +
                             ReadMessageText("Messages", "NoFileAsk");
    if (!FAsk || !FAsk(Text)) {
      btnStopClick();
      return;
    }
    FPlayList.GetNextItem(Name, FCurrentIndex, FFileMode, FCDDrive);
  }
  if (FEngine.Playing() || FEngine.Paused()) FStopExpected = true;
  ReWire(OldFileMode);
  if (IsItemName(Name))
    OpenItem(Name);
  else
    ResetPlayer();
  FStopExpected = false;
}

void TMusicPlayer::btnPreviousClick() {
  if (FPlayList.ItemCount() == 0) return;
  const bool OldFileMode = FFileMode;
  std::string Name;
  FPlayList.GetPreviousItem(Name, FCurrentIndex, FFileMode, FCDDrive);
  // Missing files are passed over without asking when going back.
  while (FFileMode && IsItemName(Name) && FCurrentIndex >= 0 && FCurrentIndex < FPlayList.ItemCount() &&
         !FileIsPresent(Name))
    FPlayList.GetPreviousItem(Name, FCurrentIndex, FFileMode, FCDDrive);
  FStopExpected = true;
  ReWire(OldFileMode);
  if (IsItemName(Name))
    OpenItem(Name);
  else
    ResetPlayer();
  // The output's stop comes inside the calls above. Left set, it would swallow the end of the
  // song that a Previous on a paused song resumes, and the player would stay lit in silence.
  FStopExpected = false;
}

void TMusicPlayer::btnPauseClick() {
  if (FFileMode ? FEngine.FileName().empty() : FCurrentIndex == -1) return;
  if (FEngine.Paused()) {
    FEngine.Restart();
    SongTrackTimer.start();
    SetPlayLamp(true);
    SetPauseLamp(false);
  } else if (FEngine.Playing()) {
    FEngine.Pause();
    SongTrackTimer.stop();  // the position stands still: nothing to show until it goes on
    SetPlayLamp(false);
    SetPauseLamp(true);
  }
}

void TMusicPlayer::btnStopClick() {
  SetPlayLamp(false);
  SetPauseLamp(false);
  SongTrackTimer.stop();
  FStopExpected = true;
  FPlayRequested = false;
  FEngine.Stop();
}

void TMusicPlayer::btnOpenClick() {
  if (!FDialogRunner || !FDialogRunner(PlayerOpenDialog) || PlayerOpenDialog.Files.empty()) return;
  switch (GetMediaKind(PlayerOpenDialog.Files.front())) {
    case mkWave:
    case mkMpeg:
    case mkCodec:
    case mkCueTrack:
    case mkCDTrack:
      FPlayList.AddDialogFiles(PlayerOpenDialog.Files);
      break;
    case mkPlayList:
      FPlayRequested = false;
      if (FPlayList.OpenPlayList(PlayerOpenDialog.Files.front(), false)) btnNextClick();
      break;
    default:
      break;
  }
}

void TMusicPlayer::ResetPlayer() {
  FEngine.SetFileName("");
  FEngine.Stop();
  FEngine.Close();
  FPlayList.SetCursor(0);
  PlayProgress->SetPosition(0);
  SetPlayLamp(false);
  SetPauseLamp(false);
  SongTrackTimer.stop();
  CTime->SetCaption("0:00      0:00");
  FPlayRequested = false;
}

void TMusicPlayer::OpenItem(const std::string& Name) {
  if (Name == kEndOfList) {
    ResetPlayer();
    return;
  }
  if (FFileMode) {
    if (ShowSongTags(Name)) {
      PlayMediaFile(Name);
      FPlayList.AutoOpenArtistPage(Name);
    }
    return;
  }
  ShowPicture(LogoPath());
  FPlayList.ShowSong("Unknown Song Name", "", "", FileIsPresent(LogoPath()) ? LogoPath() : "");
  PlayCDTrack();
}

bool TMusicPlayer::ShowSongTags(const std::string& Name) {
  TSongTags Tags;
  if (!FReadTags || !FReadTags(Name, Tags)) return false;
  const std::string Title = Tags.HasTitle ? Tags.Title : "Unknown Song Name";
  std::string Picture = LogoPath();
  if (Tags.HasPicture) {
    // Written to this user's private folder, never beside the user's own files.
    const std::string Saved = SaveTagPicture(FPictureFolder, Tags.Picture);
    if (Saved.empty() || LoadSongPicture(Saved).isNull()) {
      ShowPicture(LogoPath());
      FPlayList.ShowSong(Title, "", "", FileIsPresent(LogoPath()) ? LogoPath() : "");
      return true;
    }
    Picture = Saved;
  }
  ShowPicture(Picture);
  FPlayList.ShowSong(Title, Tags.Comment, Tags.Lyrics, FileIsPresent(Picture) ? Picture : "");
  return true;
}

void TMusicPlayer::ShowPicture(const std::string& Path) {
  FSongImage = QPixmap();
  if (FileIsPresent(Path)) FSongImage = QPixmap::fromImage(LoadSongPicture(Path));
}

void TMusicPlayer::PlayMediaFile(const std::string& Name) {
  const TMediaKind Kind = GetMediaKind(Name);
  if (!FPlayRequested) {
    LoadMediaFile(Kind, Name);
    MMHiTimerTimer();
    return;
  }
  if (FEngine.Paused()) {
    SetPlayLamp(true);
    SetPauseLamp(false);
    FEngine.Restart();
    SongTrackTimer.start();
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
  SetPlayLamp(true);
  SetPauseLamp(false);
  FEngine.Start();
}

void TMusicPlayer::ShowLoadError(const std::string& Name, const std::string& Why) {
  JSongLabel->setText("Error Reading " + FileNameText(Name) + " or Device is busy.");
  JSongLabel->setToolTip(QString::fromStdString(Why));
  FPlayRequested = false;
  SetPlayLamp(false);
  SetPauseLamp(false);
}

// A song that cannot be played is passed over for the next one, as long as the list holds one
// that may play; the next is opened from the event loop, so a long run of bad files does not
// nest calls.
void TMusicPlayer::PassOverUnplayable() {
  if (++FUnplayableInARow >= FPlayList.ItemCount()) {
    FUnplayableInARow = 0;
    return;
  }
  FPlayRequested = true;
  QTimer::singleShot(0, this, [this] {
    if (FPlayRequested && FEngine.FileName().empty()) btnNextClick();
  });
}

// Lossless files show their rate and depth as wave files do; lossy ones their average bit rate
// and their codec where an MP3 shows its layer.
void TMusicPlayer::ShowCodecLabels(const std::string& Name) {
  const TCodecLabels Labels = FProbe->ReadCodec(Name);
  if (Labels.Bits > 0) {
    SampleRate->SetCaption(QString::number(Labels.SampleRate / 1000));
    KHZLabel->SetCaption("KHz");
    LayerLabel->SetCaption(QString("%1-bit").arg(Labels.Bits));
  } else {
    SampleRate->SetCaption(Labels.BitRate > 0 ? QString::number(Labels.BitRate) : "VBR");
    KHZLabel->SetCaption("Bit");
    LayerLabel->SetCaption(QString::fromStdString(Labels.Codec));
  }
  ModeLabel->SetBitmapIndex(Labels.Channels == 1 ? 4 : 5);
  LayerNo->SetCaption("");
}

void TMusicPlayer::ShowMpegLabels(const std::string& Name) {
  const TMpegLabels Labels = FProbe->ReadMpeg(Name);
  if (Labels.BitRate > 0) {
    SampleRate->SetCaption(QString::number(Labels.BitRate));
    KHZLabel->SetCaption("Bit");
  } else {
    KHZLabel->SetCaption("MP3");
    SampleRate->SetCaption("VBR");
  }
  ModeLabel->SetBitmapIndex(Labels.Mono ? 4 : 5);
  LayerNo->SetCaption(Labels.Layer == 1 ? "I" : Labels.Layer == 2 ? "II" : "III");
}

void TMusicPlayer::ShowWaveLabels(const std::string& Name) {
  const TWaveLabels Labels = FProbe->ReadWave(Name);
  SampleRate->SetCaption(QString::number(Labels.SampleRate / 1000));
  KHZLabel->SetCaption("KHz");
  ModeLabel->SetBitmapIndex(Labels.Channels == 1 ? 4 : 5);
  const int Bits = Labels.Bits;
  const bool Known = Bits == 4 || Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32;
  LayerLabel->SetCaption(QString("%1-bit").arg(Known ? Bits : 0));
  LayerNo->SetCaption("");
}

void TMusicPlayer::LoadMediaFile(TMediaKind Kind, const std::string& Name) {
  LayerLabel->SetCaption("Layer");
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
  JSongLabel->setText(FileNameText(FEngine.FileName()));
  FCurrentIndex += 1;
  PlayProgress->SetMaxValue(FEngine.PlayLength());
  PlayProgress->SetPosition(FEngine.FilePosition());
}

void TMusicPlayer::SelectCDDrive() {
  if (FEngine.DriveLetter() == "Invalid DeviceID") FEngine.SetDeviceID(0);
  const std::string Current = FEngine.DriveLetter();
  if (Current.size() == 1 && Current[0] != FCDDrive) {
    // Drives are numbered in the order of their letters.
    FEngine.SetDeviceID(FEngine.DeviceID() + (FCDDrive - Current[0]));
    FEngine.ReadTOC();
  }
}

void TMusicPlayer::StartCDTrack(bool OnlyAudio) {
  SelectCDDrive();
  TCDTrackInfo Track;
  if (!FEngine.TrackInfo(FCurrentIndex, Track)) {
    ShowLoadError("Track " + std::to_string(FCurrentIndex + 1), "no such track");
    return;
  }
  PlayProgress->SetMaxValue(CDTrackMilliseconds(Track.Length));
  if (OnlyAudio && !Track.Audio) return;
  FEngine.SetCopyParams(Track.Start, Track.Length);
  FEngine.Start();
}

void TMusicPlayer::PlayCDTrack() {
  JSongLabel->setText(QString("Track %1  (%2:)").arg(FCurrentIndex + 1).arg(QChar(FCDDrive)));
  SampleRate->SetCaption("44");
  KHZLabel->SetCaption("KHZ");
  LayerLabel->SetCaption("16-Bit");
  ModeLabel->SetBitmapIndex(5);
  LayerNo->SetCaption("");
  FEngine.SetBuffers(4096, 64);
  PlayProgress->SetPosition(FEngine.OutputPosition());
  if (!FPlayRequested) {
    MMHiTimerTimer();
    return;
  }
  SetPlayLamp(true);
  SetPauseLamp(false);
  if (FEngine.Paused()) {
    FEngine.Restart();
    SongTrackTimer.start();
    return;
  }
  const bool WasPlaying = FEngine.Playing();
  FEngine.Stop();
  FEngine.Close();
  // From a stopped output a data track is not started, although the lamp shows Play.
  StartCDTrack(!WasPlaying);
}

void TMusicPlayer::WaveOutStart() { SongTrackTimer.start(); }

void TMusicPlayer::WaveOutStop() {
  if (!FStopExpected) {
    btnNextClick();
    return;
  }
  FStopExpected = false;
  SongTrackTimer.stop();
}

void TMusicPlayer::WaveOutError() {
  JSongLabel->setText("Error Reading " + FileNameText(FEngine.FileName()) + " or Device is busy.");
  JSongLabel->setToolTip(QString::fromStdString(FEngine.ErrorText()));
  FPlayRequested = false;
  FEngine.Stop();
  FEngine.Close();
  SetPlayLamp(false);
  SetPauseLamp(false);
}
