#pragma once
// A scripted stand-in for the player's audio chain, for driving the player without a device.
#include <filesystem>
#include <string>

#include "control/PlayerEngine.h"
#include "dsp/Equalizer.h"
#include "dsp/Volume.h"
#include "engine/Errors.h"

// An output that plays instantly: its stop events come at the moments a real output raises them
// (inside Stop when playing or paused, and at the end of the data when the test says so).
class TScriptedEngine : public IPlayerEngine {
 public:
  bool Playing() const override { return FState == 2; }
  bool Paused() const override { return FState == 3; }
  void Start() override {
    Log += "start ";
    if (FailStart) {
      if (OnError) OnError();
      return;
    }
    FState = 2;
    if (OnStart) OnStart();
  }
  void Stop() override {
    Log += "stop ";
    if (FState < 2) return;
    FState = 1;
    if (OnStop) OnStop();
  }
  void Close() override { FState = 0; }
  void Pause() override { if (FState == 2) FState = 3; }
  void Restart() override {
    Log += "restart ";
    if (FState == 3) FState = 2;
  }
  int32_t OutputPosition() override { return Position; }
  void SetBuffers(int32_t Size, int32_t Count) override { BufferSize = Size, NumBuffers = Count; }
  std::string FileName() const override { return FName; }
  void SetFileName(const std::string& Name) override {
    // The real chain never exchanges the file under an open output; the player must not ask it to.
    if (FState != 0) ++NameChangedWhileOpen;
    FName.clear();
    if (Name.empty()) return;
    if (!std::filesystem::exists(Name)) throw EMMError("cannot open " + Name);
    FName = Name;
    Position = 0;
  }
  int32_t FilePosition() override { return FName.empty() ? 0 : Position; }
  void SetFilePosition(int32_t Ms) override { Position = Ms; }
  int32_t PlayLength() override { return FName.empty() ? 0 : Length; }
  void UseFileChain() override { Log += "filechain "; }
  void UseCDChain() override { Log += "cdchain "; }
  std::string DriveLetter() const override { return "D"; }
  int DeviceID() const override { return 0; }
  void SetDeviceID(int) override {}
  bool ReadTOC() override {
    Log += "toc ";
    return true;
  }
  bool TrackInfo(int Index, TCDTrackInfo& Info) const override {
    if (Index < 0 || Index > 9) return false;
    Info.Start = 0;
    Info.Length = 3 | 20 << 8;  // 3:20
    return true;
  }
  void SetCopyParams(uint32_t, uint32_t) override {}
  void CloseDevice() override {}
  TMMVolume& TrackVolume() override { return Volume; }
  TMMEqualizer& EQ() override { return Equalizer; }

  // The data ran out: the output stops by itself.
  void FinishSong() {
    FState = 1;
    if (OnStop) OnStop();
  }

  int FState = 0;  // closed, open, playing, paused
  int NameChangedWhileOpen = 0;
  bool FailStart = false;
  std::string FName;
  int32_t Position = 0;
  int32_t Length = 60000;
  int32_t BufferSize = 0, NumBuffers = 0;
  std::string Log;
  TMMVolume Volume;
  TMMEqualizer Equalizer;
};

