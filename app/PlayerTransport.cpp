// The transport buttons of the player window: each runs the controller's command; what the face
// shows afterwards is drawn from the controller's state (Render).
#include <QApplication>
#include <QTimer>
#include <filesystem>

#include "app/MessageTexts.h"
#include "app/MusicPlayer.h"
#include "app/SongPicture.h"
#include "control/MediaKind.h"

void TMusicPlayer::btnPlayClick() { FControl->btnPlayClick(); }
void TMusicPlayer::btnPauseClick() { FControl->btnPauseClick(); }
void TMusicPlayer::btnStopClick() { FControl->btnStopClick(); }
void TMusicPlayer::btnNextClick() { FControl->btnNextClick(); }
void TMusicPlayer::btnPreviousClick() { FControl->btnPreviousClick(); }
void TMusicPlayer::WaveOutStart() { FControl->WaveOutStart(); }
void TMusicPlayer::WaveOutStop() { FControl->WaveOutStop(); }
void TMusicPlayer::WaveOutError() { FControl->WaveOutError(); }

void TMusicPlayer::btnOpenClick() {
  if (!FDialogRunner || !FDialogRunner(PlayerOpenDialog) || PlayerOpenDialog.Files.empty()) return;
  FControl->AddSongs(PlayerOpenDialog.Files);
}

// The seams through which the controller reaches the user and the song's tag.
void TMusicPlayer::JoinController() {
  FControl->AskForSongs = [this] { btnOpenClick(); };
  FControl->AskToSkipMissing = [this](const std::string& Name) {
    const std::string Text = "[" + Name + "] " + ReadMessageText("Messages", "NoFile") + "\n" +
                             ReadMessageText("Messages", "NoFileAsk");
    return FAsk && FAsk(Text);
  };
  FControl->ReadTags = [this](const std::string& Name, TSongTags& Tags) { return FReadTags && FReadTags(Name, Tags); };
  FControl->ShowSong = [this](const TSongTags* Tags) { return ShowSongTags(Tags); };
  FControl->OnSongOpened = [this](const std::string& Name) { FPlayList.AutoOpenArtistPage(Name); };
  FControl->Later = [this](std::function<void()> Task) { QTimer::singleShot(0, this, std::move(Task)); };
  FControl->AddObserver([this](unsigned) { Render(); });
}

// Shows the tag's title, comment, lyrics and picture in the playlist window (the logo when the
// song has no picture that loads); answers the picture file shown from the tag.
std::string TMusicPlayer::ShowSongTags(const TSongTags* Tags) {
  const std::string Logo = FileIsPresent(LogoPath()) ? LogoPath() : "";
  if (Tags == nullptr) {
    ShowPicture(LogoPath());
    FPlayList.ShowSong("Unknown Song Name", "", "", Logo);
    return "";
  }
  const std::string Title = Tags->HasTitle ? Tags->Title : "Unknown Song Name";
  if (!Tags->HasPicture) {
    ShowPicture(LogoPath());
    FPlayList.ShowSong(Title, Tags->Comment, Tags->Lyrics, Logo);
    return "";
  }
  // Written to this user's private folder, never beside the user's own files.
  const std::string Saved = SaveTagPicture(FPictureFolder, Tags->Picture);
  if (Saved.empty() || LoadSongPicture(Saved).isNull()) {
    ShowPicture(LogoPath());
    FPlayList.ShowSong(Title, "", "", Logo);
    return "";
  }
  ShowPicture(Saved);
  FPlayList.ShowSong(Title, Tags->Comment, Tags->Lyrics, Saved);
  return Saved;
}

bool TMusicPlayer::FileIsPresent(const std::string& Path) const {
  std::error_code Error;
  return std::filesystem::is_regular_file(Path, Error);
}

void TMusicPlayer::ShowPicture(const std::string& Path) {
  FSongImage = QPixmap();
  if (FileIsPresent(Path)) FSongImage = QPixmap::fromImage(LoadSongPicture(Path));
}

// A name too long for the label can be read in its tooltip; after an error the tooltip also says
// why, and a hover does not take that away.
QString TMusicPlayer::SongLabelHint() const {
  const TPlayerDisplay& Shown = FControl->Display();
  QString Hint = JSongLabel->text();
  if (!Shown.ErrorReason.empty()) Hint += "\n" + QString::fromStdString(Shown.ErrorReason);
  return Hint;
}

// The face shows the controller's state and nothing else.
void TMusicPlayer::Render() {
  const TPlayerDisplay& Shown = FControl->Display();
  btnPlay->SetBitmapIndex(Shown.PlayLamp ? kPlayLit : kPlayUnlit);
  btnPause->SetBitmapIndex(Shown.PauseLamp ? kPauseLit : kPauseUnlit);
  JSongLabel->setText(QString::fromStdString(Shown.SongLabel));
  JSongLabel->setToolTip(SongLabelHint());
  CTime->SetCaption(QString::fromStdString(Shown.TimeLine));
  SampleRate->SetCaption(QString::fromStdString(Shown.SampleRate));
  KHZLabel->SetCaption(QString::fromStdString(Shown.KHz));
  LayerLabel->SetCaption(QString::fromStdString(Shown.Layer));
  LayerNo->SetCaption(QString::fromStdString(Shown.LayerNo));
  ModeLabel->SetBitmapIndex(Shown.Mono ? 4 : 5);
  PlayProgress->SetMaxValue(Shown.ProgressMax);
  PlayProgress->SetPosition(Shown.ProgressPosition);
  VolumeControl->SetPosition(FControl->Volume());
  PanningControl->SetPosition(FControl->Balance());
  for (int i = 0; i < kBandCount; ++i) BandSliders[i]->SetPosition(FControl->BandGain(i));
  if (Shown.PositionTimer != SongTrackTimer.isActive()) {
    if (Shown.PositionTimer)
      SongTrackTimer.start();
    else
      SongTrackTimer.stop();
  }
}
