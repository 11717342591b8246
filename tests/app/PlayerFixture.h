#pragma once
// The player window with a scripted audio chain and a plain list, driven through its controls.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "tests/app/BasicPlayList.h"
#include "app/MusicPlayer.h"
#include "platform/msgloop/MessageQueue.h"
#include "dsp/Equalizer.h"
#include "dsp/Volume.h"
#include "engine/Errors.h"
#include "engine/WaveFormat.h"
#include "tests/app/QtApp.h"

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
  bool FailStart = false;
  std::string FName;
  int32_t Position = 0;
  int32_t Length = 60000;
  int32_t BufferSize = 0, NumBuffers = 0;
  std::string Log;
  TMMVolume Volume;
  TMMEqualizer Equalizer;
};

// A PCM wave file of the given format holding Data (whole frames).
inline void WritePcmWave(const std::string& Path, int Rate, int Bits, int Channels, const std::string& Data) {
  TWaveFormatEx Format{};
  Format.wFormatTag = 1;
  Format.nChannels = static_cast<uint16_t>(Channels);
  Format.nSamplesPerSec = static_cast<uint32_t>(Rate);
  Format.wBitsPerSample = static_cast<uint16_t>(Bits);
  Format.nBlockAlign = static_cast<uint16_t>(Channels * ((Bits + 7) / 8));
  Format.nAvgBytesPerSec = Format.nBlockAlign * Format.nSamplesPerSec;
  const uint32_t Size = static_cast<uint32_t>(Data.size());
  std::ofstream Out(Path, std::ios::binary);
  auto U32 = [&](uint32_t V) { Out.write(reinterpret_cast<const char*>(&V), 4); };
  Out.write("RIFF", 4);
  U32(36 + Size);
  Out.write("WAVEfmt ", 8);
  U32(16);
  Out.write(reinterpret_cast<const char*>(&Format), 16);
  Out.write("data", 4);
  U32(Size);
  Out.write(Data.data(), Size);
}

// A PCM wave file with the given format and Seconds of silence.
inline void WriteWave(const std::string& Path, int Rate, int Bits, int Channels, double Seconds = 0.25) {
  const int BlockAlign = Channels * ((Bits + 7) / 8);
  const auto Frames = static_cast<size_t>(Rate * Seconds);
  WritePcmWave(Path, Rate, Bits, Channels, std::string(Frames * static_cast<size_t>(BlockAlign), '\0'));
}

// Serves the output's messages and the window's events until Done or the time is up.
inline bool RunUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QElapsedTimer Clock;
  Clock.start();
  while (!Done() && Clock.elapsed() < TimeoutMs) {
    PumpMessages();
    QTest::qWait(10);
  }
  return Done();
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    Folder = std::filesystem::temp_directory_path() / ("tarq-player-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    setenv("TARQ_PLAYER_HOME", Folder.c_str(), 1);
    Player = std::make_unique<TMusicPlayer>(Engine, List);
    Player->CommandLineDetector.stop();
    Player->SetQuestion([this](const std::string& Text) {
      Questions.push_back(Text);
      return Answer;
    });
    Player->SetMessage([this](const std::string& Text) { Messages.push_back(Text); });
    Player->show();
  }
  void TearDown() override {
    Player.reset();
    std::filesystem::remove_all(Folder);
  }
  std::string File(const std::string& Name) const { return (Folder / Name).string(); }
  std::string Wave(const std::string& Name, int Rate = 44100, int Bits = 16, int Channels = 2) const {
    WriteWave(File(Name), Rate, Bits, Channels);
    return File(Name);
  }
  // A click in the middle of a control, as the user makes it.
  static void Click(QWidget* Control) { QTest::mouseClick(Control, Qt::LeftButton, {}, Control->rect().center()); }
  std::string SongLabel() const { return Player->JSongLabel->text().toStdString(); }
  std::string TimeLine() const { return Player->CTime->Caption().toStdString(); }
  bool PlayLit() const { return Player->btnPlay->BitmapIndex() == kPlayLit; }
  bool PauseLit() const { return Player->btnPause->BitmapIndex() == kPauseLit; }

  std::filesystem::path Folder;
  TScriptedEngine Engine;
  TBasicPlayList List;
  std::unique_ptr<TMusicPlayer> Player;
  std::vector<std::string> Questions, Messages;
  bool Answer = true;
};
