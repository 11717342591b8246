#include "app/mpris/PlayerControlAdapter.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/BringBackWindows.h"
#include "app/FolderSongs.h"
#include "app/MediaKind.h"
#include "app/MusicPlayer.h"

namespace {

constexpr int kVolumeTop = 32768;
// The window tells no one when its state changes, so it is looked at this often.
constexpr int kLookIntervalMs = 250;

class TPlayerControlAdapter : public IMediaPlayerControl {
 public:
  TPlayerControlAdapter(TMusicPlayer& Player, IPlayerEngine& Engine, IPlayerPlayList& PlayList)
      : FPlayer(Player), FEngine(Engine), FPlayList(PlayList) {
    FLook.setInterval(kLookIntervalMs);
    QObject::connect(&FLook, &QTimer::timeout, [this] {
      if (OnChanged) OnChanged();
    });
    FLook.start();
  }

  void Play() override {
    if (Status() == TPlaybackStatus::Paused)
      FPlayer.btnPauseClick();
    else if (Status() == TPlaybackStatus::Stopped && HasItems())  // an empty list would ask for files
      FPlayer.btnPlayClick();
  }
  void Pause() override {
    if (Status() == TPlaybackStatus::Playing) FPlayer.btnPauseClick();
  }
  void Stop() override { FPlayer.btnStopClick(); }
  void Next() override { FPlayer.btnNextClick(); }
  void Previous() override { FPlayer.btnPreviousClick(); }
  void SeekTo(int64_t Ms) override {
    // As a drag of the position thumb released at that point.
    FPlayer.PlayProgress->SetPosition(static_cast<int>(Ms));
    FPlayer.PlayProgressTrackEnd();
  }
  void SetVolume(double Level) override {
    FPlayer.SetVolume(static_cast<int>(std::lround(std::clamp(Level, 0.0, 1.0) * kVolumeTop)));
  }
  bool CanOpen(const std::string& FileName) const override {
    return GetMediaKind(FileName) != mkUnknown || IsFolder(FileName);
  }
  void Open(const std::string& FileName) override { FPlayer.WMCopyData(FileName); }
  void Raise() override { BringBackWindows(FPlayer); }
  void Quit() override { FPlayer.KillForm(); }

  TPlaybackStatus Status() const override {
    if (FEngine.Paused()) return TPlaybackStatus::Paused;
    return FEngine.Playing() ? TPlaybackStatus::Playing : TPlaybackStatus::Stopped;
  }
  TLoadedTrack Track() const override {
    TLoadedTrack Track;
    if (FPlayer.FileMode()) {
      Track.FileName = FEngine.FileName();
      if (Track.FileName.empty()) return {};
      Track.Id = "item_" + std::to_string(FPlayer.CurrentIndex());
      Track.Caption = std::string(FileNamePart(Track.FileName));
      Track.LengthMs = std::max(FEngine.PlayLength(), 0);
      Track.Seekable = true;
      return Track;
    }
    if (Status() == TPlaybackStatus::Stopped) return {};
    const int Number = FPlayer.CurrentIndex() + 1;
    Track.Id = std::string("cd_") + FPlayer.CDDrive() + "_" + std::to_string(Number);
    Track.Caption = "Track " + std::to_string(Number) + "  (" + FPlayer.CDDrive() + ":)";
    Track.LengthMs = FPlayer.PlayProgress->MaxValue();
    return Track;
  }
  int64_t PositionMs() const override {
    if (!FPlayer.FileMode()) return FEngine.OutputPosition();
    return std::max(FEngine.FilePosition(), 0);
  }
  double Volume() const override { return static_cast<double>(FPlayer.Volume()) / kVolumeTop; }
  bool HasItems() const override { return FPlayList.ItemCount() > 0; }

 private:
  TMusicPlayer& FPlayer;
  IPlayerEngine& FEngine;
  IPlayerPlayList& FPlayList;
  QTimer FLook;
};

}  // namespace

std::unique_ptr<IMediaPlayerControl> MakePlayerControl(TMusicPlayer& Player, IPlayerEngine& Engine,
                                                       IPlayerPlayList& PlayList) {
  return std::make_unique<TPlayerControlAdapter>(Player, Engine, PlayList);
}
