/*
 * Joins the music player, its playback controller, engine and item list to IMediaPlayerControl.
 * Each command is passed to the controller or the player, and each state is read fresh on every
 * call. The constructor subscribes to the controller and forwards every notice to OnChanged,
 * whatever its argument. The destructor unsubscribes, so no notice reaches a freed adapter.
 */
#include "app/mpris/PlayerControlAdapter.h"

#include <algorithm>

#include "app/BringBackWindows.h"
#include "control/FolderSongs.h"
#include "control/MediaKind.h"
#include "app/MusicPlayer.h"

namespace {

// The controller says what changed; the bus service reads the rest through the calls below.
class TPlayerControlAdapter : public IMediaPlayerControl {
 public:
  TPlayerControlAdapter(TMusicPlayer& Player, IPlayerEngine& Engine, IPlayerItems& Items)
      : FPlayer(Player), FControl(Player.Controller()), FEngine(Engine), FItems(Items) {
    FObserver = FControl.AddObserver([this](unsigned) {
      // OnChanged may still be empty when a notice arrives, for example before the service
      // registers, so it is tested first.
      if (OnChanged) OnChanged();
    });
  }
  ~TPlayerControlAdapter() override { FControl.RemoveObserver(FObserver); }

  void Play() override {
    // An empty list would ask for files with a dialog: nothing for a remote to start.
    if (FControl.PlaybackStatus() != psStopped || HasItems()) FControl.Play();
  }
  void Pause() override { FControl.Pause(); }
  void Stop() override { FControl.Stop(); }
  void Next() override { FControl.Next(); }
  void Previous() override { FControl.Previous(); }
  void SeekTo(int64_t Ms) override { FControl.SetPosition(Ms); }
  // The level is clamped here too, so any caller's value stays between 0 and 1.
  void SetVolume(double Level) override { FControl.SetVolumeLevel(std::clamp(Level, 0.0, 1.0)); }
  bool CanOpen(const std::string& FileName) const override {
    // Folders are accepted as well as files of a known media kind.
    return GetMediaKind(FileName) != mkUnknown || IsFolder(FileName);
  }
  void Open(const std::string& FileName) override { FPlayer.WMCopyData({FileName}); }
  void Raise() override { BringBackWindows(FPlayer); }
  void Quit() override { FPlayer.KillForm(); }

  TRemoteStatus Status() const override {
    switch (FControl.PlaybackStatus()) {
      case psPlaying: return TRemoteStatus::Playing;
      case psPaused: return TRemoteStatus::Paused;
      default: return TRemoteStatus::Stopped;
    }
  }
  TLoadedTrack Track() const override {
    const TSongInfo& Song = FControl.Song();
    // A song without a name counts as nothing loaded. The empty Id then gives the NoTrack path and
    // CanPause false.
    if (Song.Name.empty()) return {};
    TLoadedTrack Track;
    const bool File = FPlayer.FileMode();
    Track.FileName = File ? FEngine.FileName() : std::string();
    // File mode gives "item_3" for index 3. CD ids count from one, so index 0 ends in "_1".
    Track.Id = File ? "item_" + std::to_string(FPlayer.CurrentIndex())
                    : std::string("cd_") + FPlayer.CDDrive() + "_" + std::to_string(FPlayer.CurrentIndex() + 1);
    Track.Caption = Song.Title;
    Track.LengthMs = Song.LengthMs;
    // Only file-mode items are seekable, so CD tracks never report CanSeek.
    Track.Seekable = File;
    return Track;
  }
  int64_t PositionMs() const override { return FControl.PositionMs(); }
  double Volume() const override { return FControl.VolumeLevel(); }
  bool HasItems() const override { return FItems.ItemCount() > 0; }

 private:
  TMusicPlayer& FPlayer;
  TPlaybackController& FControl;
  IPlayerEngine& FEngine;
  IPlayerItems& FItems;
  int FObserver = 0;
};

}  // namespace

std::unique_ptr<IMediaPlayerControl> MakePlayerControl(TMusicPlayer& Player, IPlayerEngine& Engine,
                                                       IPlayerItems& Items) {
  return std::make_unique<TPlayerControlAdapter>(Player, Engine, Items);
}
