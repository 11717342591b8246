/*
 * Runs the playback controller against a scripted engine and a real playlist model for controller
 * tests. TModelItems adapts the model to the controller's playlist interface, and a test picks the
 * focused row through its Focused field. ControllerTest gives each test its own temporary folder
 * and wires the controller's hooks: tag reads always succeed, missing-file questions are recorded
 * and answered from SkipMissing, deferred tasks queue in Deferred instead of running, and observer
 * change masks collect in Told. A test writes wave files into the folder, fills the model with
 * List and then calls the controller directly.
 */
#pragma once
// The playback controller on a scripted chain and the playlist model, with no window at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/PlayListModel.h"
#include "control/PlaybackController.h"
#include "platform/msgloop/MessageQueue.h"
#include "tests/support/ScriptedEngine.h"
#include "tests/support/WaveWriter.h"

// The model as the controller's playlist: the focused row is the test's to set.
class TModelItems : public IPlayerItems {
 public:
  explicit TModelItems(TPlayListModel& Model) : FModel(Model) {
    // Hooking FocusedRow means the model reads this adapter's Focused value whenever it needs the
    // focused row.
    FModel.FocusedRow = [this] { return Focused; };
  }
  void GetNextItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) override {
    FModel.GetNextItem(Name, Index, FileMode, CDDrive);
  }
  void GetPreviousItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) override {
    FModel.GetPreviousItem(Name, Index, FileMode, CDDrive);
  }
  int SyncCursorToFocus() override {
    // A negative Focused is raised to row 0 before the cursor moves; the cursor the model then
    // reports is what gets returned.
    FModel.SetCursor(std::max(Focused, 0));
    return FModel.Cursor();
  }
  int ItemCount() const override { return FModel.ItemCount(); }
  void SetCursor(int Value) override { FModel.SetCursor(Value); }
  void AddDialogFiles(const std::vector<std::string>& Names) override { Add(Names); }
  void AddCommandLineFile(const std::string& Name) override { Add({Name}); }
  void AddDroppedFiles(const std::vector<std::string>& Names) override { Add(Names); }
  // Opening a playlist file always reports failure here.
  bool OpenPlayList(const std::string&, bool) override { return false; }
  bool RepeatOn() const override { return FModel.RepeatOn(); }
  std::vector<std::string> PlayListItems() const override { return FModel.Items(); }

  int Focused = 0;

 private:
  // Names reach the model one at a time through AddSongs, in the order given.
  void Add(const std::vector<std::string>& Names) {
    for (const std::string& Name : Names) FModel.AddSongs(Name);
  }
  TPlayListModel& FModel;
};

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the running test's name, so concurrent processes,
    // and tests within one process, never share files.
    Folder = std::filesystem::temp_directory_path() /
             ("tarq-control-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Folder);
    Control = std::make_unique<TPlaybackController>(Engine, Items);
    Control->ReadTags = [](const std::string&, TSongTags&) { return true; };
    Control->AskToSkipMissing = [this](const std::string& Name) {
      Asked.push_back(Name);
      return SkipMissing;
    };
    // Deferred tasks are only stored; a test that needs them to run must call them itself.
    Control->Later = [this](std::function<void()> Task) { Deferred.push_back(std::move(Task)); };
    Control->AddObserver([this](unsigned Changes) { Told.push_back(Changes); });
  }
  void TearDown() override {
    // The controller is destroyed before its song files are deleted.
    Control.reset();
    std::filesystem::remove_all(Folder);
  }
  std::string Wave(const std::string& Name) {
    const std::string Path = (Folder / Name).string();
    // Every song is 44100 Hz, 16-bit stereo, which is why a playing song shows a sample rate of
    // "44".
    WriteWave(Path, 44100, 16, 2);
    return Path;
  }
  // Only a path is built and no file is written, so the name stands for a missing song.
  std::string Missing(const std::string& Name) const { return (Folder / Name).string(); }
  void List(const std::vector<std::string>& Names) { Model.Replace(Names); }
  // Every change told since the last call, or-ed together.
  unsigned ToldSince() {
    // For example, if Told holds pcStatus and pcItem, the result is both or-ed together; clearing
    // Told makes the next call report only later changes.
    unsigned All = 0;
    for (unsigned Changes : Told) All |= Changes;
    Told.clear();
    return All;
  }
  bool PlayLit() const { return Control->Display().PlayLamp; }
  bool PauseLit() const { return Control->Display().PauseLamp; }

  std::filesystem::path Folder;
  TScriptedEngine Engine;
  TPlayListModel Model;
  // Items is declared after Model because its constructor binds to Model and hooks its focus
  // callback.
  TModelItems Items{Model};
  std::unique_ptr<TPlaybackController> Control;
  std::vector<std::string> Asked;
  bool SkipMissing = true;
  std::vector<std::function<void()>> Deferred;
  std::vector<unsigned> Told;
};
