// The time display, the progress slider and seeking by dragging it.
#include <algorithm>

#include "app/MediaKind.h"
#include "app/MusicPlayer.h"
#include "app/TimeText.h"

namespace {

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

}  // namespace

void TMusicPlayer::MMHiTimerTimer() {
  if (FTimerSuspended) return;
  if (FFileMode) {
    // A file that plays on past the length it was loaded with (an MPEG file whose header
    // counted short) has its length corrected as it plays.
    PlayProgress->SetMaxValue(std::max(PlayProgress->MaxValue(), FEngine.PlayLength()));
    const int32_t Position = FEngine.FilePosition();
    PlayProgress->SetPosition(Position);
    const std::string Name = FEngine.FileName();
    if (!Name.empty()) JSongLabel->setText(Text(std::string(FileNamePart(Name))));
    if (Position == -1) return;
    CTime->SetCaption(Text(PlayerTimeLine(Position, PlayProgress->MaxValue())));
    return;
  }
  PlayProgress->SetPosition(FEngine.OutputPosition());
  TCDTrackInfo Track;
  const int32_t Length = FEngine.TrackInfo(FCurrentIndex, Track) ? CDTrackMilliseconds(Track.Length) : 0;
  JSongLabel->setText(QString("Track %1  (%2:)").arg(FCurrentIndex + 1).arg(QChar(FCDDrive)));
  CTime->SetCaption(Text(PlayerTimeLine(PlayProgress->Position(), Length)));
}

void TMusicPlayer::PlayProgressTrack() {
  // Seeking works only in a file that is playing.
  if (!FPlayRequested || !FFileMode) {
    PlayProgress->SetPosition(0);
    return;
  }
  FTimerSuspended = true;
  JSongLabel->setText(Text("Position:  " + PlayerTimeText(PlayProgress->Position()) + "/" +
                           PlayerTimeText(PlayProgress->MaxValue())));
}

void TMusicPlayer::PlayProgressTrackEnd() {
  if (FFileMode) {
    const std::string Name = FEngine.FileName();
    if (Name.empty()) {
      JSongLabel->setText("Tarq Music Player");
    } else {
      FEngine.SetFilePosition(PlayProgress->Position());
      JSongLabel->setText(Text(std::string(FileNamePart(Name))));
    }
  }
  FTimerSuspended = false;
}
