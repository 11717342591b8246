/*
 * Each fake keeps what the playlist tells it in public fields that tests read and set directly.
 * TFakePlayer counts stop, next, stop-for-new-list and close calls and records keys, labels,
 * dialog and dropped names and the shared drag state. TFakeDetail records what the detail window
 * would show. TFakeCDReader answers device and track questions from the table given at
 * construction.
 */
#pragma once
// Stand-ins for the windows around the playlist, recording what the playlist asks of them, and a
// CD reader with a few drives and their track tables.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/PlayListPeers.h"

struct TFakePlayer : IPlayListPlayer {
  char CDDrive = '?';
  int Index = 0;
  bool Requested = false;
  bool Expected = false;
  int StopClicks = 0;
  int NextClicks = 0;
  std::vector<int> PlayerKeys;  // keys the playlist window passed on
  int NewListStops = 0;
  int Closed = 0;
  std::string SongLabel;
  std::string CommandLine;
  std::vector<std::string> DialogFiles;
  std::vector<std::string> Dropped;
  TDragState Drag;

  void SetCDDrive(char Letter) override { CDDrive = Letter; }
  int CurrentIndex() const override { return Index; }
  void SetCurrentIndex(int Value) override { Index = Value; }
  bool PlayRequested() const override { return Requested; }
  void SetPlayRequested(bool Value) override { Requested = Value; }
  bool StopExpected() const override { return Expected; }
  void SetStopExpected(bool Value) override { Expected = Value; }
  // Behaves like a real stop: the stop becomes expected and the play request is dropped, which the
  // New test checks.
  void StopClick() override {
    ++StopClicks;
    Expected = true;
    Requested = false;
  }
  void NextClick() override { ++NextClicks; }
  bool PlayerKey(int Key, int) override {
    PlayerKeys.push_back(Key);
    return true;
  }
  // Stopping for a new list also resets the current index to 0.
  void StopForNewPlayList() override {
    ++NewListStops;
    Index = 0;
  }
  void SetSongLabel(const std::string& Text) override { SongLabel = Text; }
  std::string CommandLineText() const override { return CommandLine; }
  std::vector<std::string> OpenDialogFiles() const override { return DialogFiles; }
  std::vector<std::string> DroppedNames() const override { return Dropped; }
  void PlayListWindowClosed() override { ++Closed; }
  TDragState& DragState() override { return Drag; }
};

struct TFakeDetail : IPlayListDetail {
  bool IsCurrent = false;
  // Starts at -7, a value no row takes, so a test can tell whether SetRow ran.
  int Row = -7;
  std::string FileName;
  int Shown = 0;
  void SetIsCurrent(bool Value) override { IsCurrent = Value; }
  void SetRow(int Value) override { Row = Value; }
  void SetFileName(const std::string& Value) override { FileName = Value; }
  void ShowDetail() override { ++Shown; }
};

// Drives lettered from 'D' by device number; each has a table of track lengths (packed MSF).
struct TFakeCDReader : IPlayListCDReader {
  std::vector<std::vector<uint32_t>> Drives;
  int Device = 0;
  int TOCReads = 0;
  bool TOCValid = false;

  explicit TFakeCDReader(std::vector<std::vector<uint32_t>> Tracks) : Drives(std::move(Tracks)) {}
  // A device is valid only inside the table; 'D' plus the device number gives the letter, so
  // device 1 is E.
  bool Valid() const { return Device >= 0 && Device < static_cast<int>(Drives.size()); }
  std::string DriveLetter() const override {
    return Valid() ? std::string(1, static_cast<char>('D' + Device)) : "Invalid DeviceID";
  }
  int DeviceID() const override { return Device; }
  void SetDeviceID(int Value) override { Device = Value; }
  // Each read is counted; the table counts as read only while the device is valid, and TrackCount
  // gives 0 otherwise.
  bool ReadTOC() override {
    ++TOCReads;
    TOCValid = Valid();
    return TOCValid;
  }
  int TrackCount() const override { return TOCValid ? static_cast<int>(Drives[Device].size()) : 0; }
  // Neither the device nor Index is checked here, so callers must stay below TrackCount.
  uint32_t TrackLength(int Index) const override { return Drives[Device][Index]; }
};

// Packed MSF: minutes in the lowest byte, then seconds, then frames.
inline uint32_t Msf(uint32_t Minutes, uint32_t Seconds, uint32_t Frames) {
  // Example: Msf(0, 1, 2) is 0x020100, and Msf(3, 0, 0) is simply 3.
  return Minutes | (Seconds << 8) | (Frames << 16);
}
