/*
 * Stands in for the player behind the bus service. Each command method appends its name, and any
 * argument, to Calls in the order it arrives, and each query returns a public field the test sets
 * directly. SeekTo also moves Position. SetVolume only sets Level, so volume changes show in Level
 * rather than in Calls. CanOpen goes through GetMediaKind, so the real rules for file kinds decide
 * OpenUri.
 */
#pragma once
// A player that notes the commands it is given and shows whatever state the test sets.
#include <string>
#include <vector>

#include "control/MediaKind.h"
#include "app/mpris/MediaPlayerControl.h"

struct TFakeControl : IMediaPlayerControl {
  void Play() override { Calls.push_back("Play"); }
  void Pause() override { Calls.push_back("Pause"); }
  void Stop() override { Calls.push_back("Stop"); }
  void Next() override { Calls.push_back("Next"); }
  void Previous() override { Calls.push_back("Previous"); }
  void SeekTo(int64_t Ms) override {
    Calls.push_back("SeekTo " + std::to_string(Ms));
    Position = Ms;
  }
  void SetVolume(double Value) override { Level = Value; }
  bool CanOpen(const std::string& FileName) const override { return GetMediaKind(FileName) != mkUnknown; }
  void Open(const std::string& FileName) override { Calls.push_back("Open " + FileName); }
  void Raise() override { Calls.push_back("Raise"); }
  void Quit() override { Calls.push_back("Quit"); }
  TRemoteStatus Status() const override { return State; }
  TLoadedTrack Track() const override { return Loaded; }
  int64_t PositionMs() const override { return Position; }
  double Volume() const override { return Level; }
  bool HasItems() const override { return Items; }

  // A song of three minutes, loaded.
  void LoadSong(const std::string& Id = "item_1", const std::string& FileName = "/music/song.wav") {
    // The fields are, in order: id, file name, shown name, length in milliseconds (180000 is three
    // minutes), and whether it can be sought in.
    Loaded = {Id, FileName, "song.wav", 180000, true};
  }

  std::vector<std::string> Calls;
  TRemoteStatus State = TRemoteStatus::Stopped;
  TLoadedTrack Loaded;
  int64_t Position = 0;
  double Level = 0.5;
  bool Items = true;
};
