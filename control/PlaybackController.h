#pragma once
// The player's transport, position and sound settings, without a window. Every way in drives
// this one object: the face's buttons and sliders, the keyboard, the command line, the desktop's
// media controls. It owns the transport state (see docs/player-states.md), the current item, the
// position, volume, balance and band gains, and what the face shows (TPlayerDisplay). It reaches
// the engine only through IPlayerEngine and the playlist only through IPlayerItems.
//
// Threads: every call is made on the main thread, and the engine raises its events there, so
// observers are always called on the main thread, once at the end of each outermost operation.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/MediaKind.h"
#include "control/PlayerDisplay.h"
#include "control/PlayerEngine.h"
#include "control/PlayerItems.h"
#include "control/SongTags.h"

class TStreamProbe;

// What changed, as a set of bits handed to observers.
enum TPlayerChange : unsigned {
  pcDisplay = 1,   // anything on the face
  pcStatus = 2,    // PlaybackStatus() is different
  pcItem = 4,      // another song (or none) is loaded: Song() is different
  pcVolume = 8,    // VolumeLevel() is different
  pcSeeked = 16,   // the position jumped (a seek), not the steady advance of playing
  pcSound = 32,    // balance or a band gain
};

enum TPlaybackStatus { psStopped, psPlaying, psPaused };

// The loaded song as a desktop remote shows it.
struct TSongInfo {
  std::string Name;         // the item's text (a path, a cue track or a CD track name); empty: none
  std::string Title;        // the tag's title, else the file name part ("Track N" for a CD track)
  std::string Artist;
  std::string Album;
  int64_t LengthMs = 0;
  std::string PicturePath;  // the tag's picture as a file; empty when the song has none
};

constexpr int kBandCount = 7;
constexpr int kVolumeMax = 32768;
constexpr int kBalanceMax = 16384;

class TPlaybackController {
 public:
  TPlaybackController(IPlayerEngine& Engine, IPlayerItems& Items);
  ~TPlaybackController();
  TPlaybackController(const TPlaybackController&) = delete;
  TPlaybackController& operator=(const TPlaybackController&) = delete;

  // ---- For desktop remotes and keys: plain commands and what they read ----
  void Play();        // resumes a paused song, else starts at the focused row; nothing while playing
  void Pause();       // holds a playing song; nothing otherwise
  void PlayPause();
  void Stop();
  void Next();
  void Previous();
  // Moves inside a playing file by OffsetMs (negative: back), kept within the song.
  void SeekBy(int64_t OffsetMs);
  // Moves to PositionMs of a playing file; a position outside the song is ignored.
  void SetPosition(int64_t PositionMs);
  // 0 silent .. 1 loudest (the volume slider's whole range).
  void SetVolumeLevel(double Level);
  double VolumeLevel() const;
  // Paths or file:// URIs: added to the list, and the first of them plays.
  void OpenUris(const std::vector<std::string>& Uris);
  TPlaybackStatus PlaybackStatus() const;
  const TSongInfo& Song() const { return FSong; }
  int64_t PositionMs();
  bool CanGoNext() const;
  bool CanGoPrevious() const;
  // Observers get the bits of what changed; the returned id removes them again.
  int AddObserver(std::function<void(unsigned Changes)> Observer);
  void RemoveObserver(int Id);

  // ---- The player's own commands, as the face runs them ----
  void btnPlayClick();
  void btnPauseClick();
  void btnStopClick();
  void btnNextClick();
  void btnPreviousClick();
  // "Add songs": the names the user chose (a playlist file first opens that list).
  void AddSongs(const std::vector<std::string>& Names);
  void WaveOutStart();
  void WaveOutStop();
  void WaveOutError();
  void ResetPlayer();
  // Stops and closes the output and lets go of the file before a new list replaces the old one.
  void StopForNewPlayList();
  void Shutdown();
  // A handed-over or dropped name was added; playback starts at Row unless it is wanted already.
  void PlayAddedFrom(int Row);

  // ---- Position display ----
  void MMHiTimerTimer();
  // The progress thumb moves under the mouse to PositionMs / is released there.
  void PlayProgressTrack(int32_t PositionMs);
  void PlayProgressTrackEnd(int32_t PositionMs);

  // ---- Sound ----
  int Volume() const { return FVolume; }
  void SetVolume(int Value);
  int Balance() const { return FBalance; }
  void SetBalance(int Value);
  int BandGain(int Band) const;
  void SetBandGain(int Band, int Gain);
  void IncreaseAllBands();
  void DecreaseAllBands();
  void ResetBands();
  // The thumb of the volume or balance slider moves: the label shows the value, which is also
  // answered for the slider's hint.
  std::string VolumeControlTrack();
  std::string PanningControlTrack();
  void SoundControlTrackEnd();

  // ---- State ----
  const TPlayerDisplay& Display() const { return FDisplay; }
  void SetSongLabel(const std::string& Text);
  bool FileMode() const { return FFileMode; }
  bool PlayRequested() const { return FPlayRequested; }
  void SetPlayRequested(bool Value) { FPlayRequested = Value; }
  bool StopExpected() const { return FStopExpected; }
  void SetStopExpected(bool Value) { FStopExpected = Value; }
  int CurrentIndex() const { return FCurrentIndex; }
  void SetCurrentIndex(int Value) { FCurrentIndex = Value; }
  char CDDrive() const { return FCDDrive; }
  void SetCDDrive(char Letter) { FCDDrive = Letter; }
  // The song under the output (another spelling of its path counts).
  bool IsPlayingFile(const std::string& Name) const;

  // ---- What the controller asks of the program around it ----
  // Play on an empty list: ask the user for songs (they come back through AddSongs).
  std::function<void()> AskForSongs;
  // A song in the list is missing: true to go on to the next one.
  std::function<bool(const std::string& Name)> AskToSkipMissing;
  // Reads the tag of a file item; false when no tag object could be made (the item is skipped).
  TSongTagReader ReadTags;
  // Shows the song's tag fields (nullptr: a CD track, which has none) and answers the path of
  // the picture it shows from the tag, empty when none.
  std::function<std::string(const TSongTags* Tags)> ShowSong;
  // A file item was opened (the detail window may look up its artist).
  std::function<void(const std::string& Name)> OnSongOpened;
  // Runs Task from the main loop, after the current operation.
  std::function<void(std::function<void()> Task)> Later;

 private:
  class TOperation;
  struct TSnapshot;
  TSnapshot Snapshot();
  void Notify(unsigned Changes);
  void Mark(unsigned Changes) { FPending |= Changes; }

  void ReWire(bool OldFileMode);
  void OpenOrReset(const std::string& Name, bool OldFileMode);
  void OpenItem(const std::string& Name);
  void PlayMediaFile(const std::string& Name);
  void LoadMediaFile(TMediaKind Kind, const std::string& Name);
  void ShowWaveLabels(const std::string& Name);
  void ShowMpegLabels(const std::string& Name);
  void ShowCodecLabels(const std::string& Name);
  void ShowError(const std::string& Name, const std::string& Reason);
  void ShowLoadError(const std::string& Name, const std::string& Why);
  void PassOverUnplayable();
  void PlayCDTrack();
  void SelectCDDrive();
  void StartCDTrack(bool OnlyAudio);
  void SetLamps(bool Play, bool Pause);
  void SetTimer(bool On) { FDisplay.PositionTimer = On; }
  void ShowFileNameLabel();
  void SetSong(const std::string& Name, const TSongTags* Tags, const std::string& Picture);
  bool FileIsPresent(const std::string& Name) const;
  bool CanSeek() const;
  void SeekTo(int64_t PositionMs);
  void ApplyBandGain(int Band, float Gain);

  IPlayerEngine& FEngine;
  IPlayerItems& FItems;
  std::unique_ptr<TStreamProbe> FProbe;
  TPlayerDisplay FDisplay;
  TSongInfo FSong;
  bool FFileMode = true;
  bool FPlayRequested = false;
  bool FStopExpected = false;
  int FCurrentIndex = 0;
  int FUnplayableInARow = 0;  // songs passed over since the last one that played
  char FCDDrive = 'D';
  int FVolume = kVolumeMax / 2;
  int FBalance = 0;
  int FDepth = 0;
  unsigned FPending = 0;
  std::unique_ptr<TSnapshot> FBefore;
  int FNextObserverId = 1;
  std::vector<std::pair<int, std::function<void(unsigned)>>> FObservers;
};
