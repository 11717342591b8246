/*
 * Fixture for the player's window tests. SetUp builds a TMusicPlayer over the scripted engine and
 * a plain list, makes a per-process temporary folder its home, and swaps its question and message
 * prompts for recorders. Tests click its controls, read its label, time line and lit buttons, and
 * wait with RunUntil.
 */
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
#include "tests/support/ScriptedEngine.h"
#include "tests/support/WaveWriter.h"

// Serves the output's messages and the window's events until Done or the time is up.
inline bool RunUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QElapsedTimer Clock;
  Clock.start();
  // Each pass pumps the message queue and waits 10 ms in Qt's event loop, so polling costs at most
  // about 10 ms past the moment Done turns true.
  while (!Done() && Clock.elapsed() < TimeoutMs) {
    PumpMessages();
    QTest::qWait(10);
  }
  // Done is asked once more, so a condition met on the last pass still counts even after the time
  // is up.
  return Done();
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // The process id in the name keeps separate test processes out of each other's files.
    Folder = std::filesystem::temp_directory_path() / ("tarq-player-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    // This is set before the player is built, so the player is created with its home in this
    // folder.
    setenv("TARQ_PLAYER_HOME", Folder.c_str(), 1);
    Player = std::make_unique<TMusicPlayer>(Engine, List);
    Player->CommandLineDetector.stop();
    Player->SetQuestion([this](const std::string& Text) {
      Questions.push_back(Text);
      // Each question is recorded and answered with Answer, which a test may change before acting.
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
