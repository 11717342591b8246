/*
 * Builds a TPlayList between the fakes for each test. SetUp makes a folder named after the process
 * and the test, points TARQ_PLAYER_HOME at its home subfolder and calls Make, which installs a
 * dialog runner and an error reporter before showing the window. Dialogs are answered in order
 * from Answers and each is copied into Asked; an empty queue answers as cancelled. Helpers drive
 * the window through button clicks and the list box's selection and focus, and Next and Previous
 * wrap the hand-out calls.
 */
#pragma once
// A shown playlist window between test doubles, its dialogs answered from a queue, its errors
// collected, and a folder of its own for files and the message file.
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "PlayListDoubles.h"
#include "QtApp.h"
#include "app/PlayList.h"
#include "platform/fs/AtomicFile.h"

using TDialogAnswer = std::function<bool(TFileDialog&)>;

// Sets both Files and FileName, the latter from the first entry, so Files must not be empty.
inline TDialogAnswer Choose(std::vector<std::string> Files) {
  return [Files](TFileDialog& Dialog) {
    Dialog.Files = Files;
    Dialog.FileName = Files.front();
    return true;
  };
}

inline TDialogAnswer Cancel() {
  return [](TFileDialog&) { return false; };
}

struct PlayListTest : ::testing::Test {
  QApplication& App = TestApp();
  std::filesystem::path Dir;
  TFakePlayer Player;
  TFakeDetail DetailWindow;
  // Points into the reader List owns; set only by MakeWithDrives and valid only while that window
  // lives.
  TFakeCDReader* Reader = nullptr;
  std::unique_ptr<TPlayList> List;
  std::deque<TDialogAnswer> Answers;
  std::vector<TFileDialog> Asked;
  std::vector<std::string> Errors;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = std::filesystem::temp_directory_path() /
          ("tarq-playlist-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    setenv("TARQ_PLAYER_HOME", (Dir / "home").c_str(), 1);
    Make();
  }
  void TearDown() override {
    // The window is destroyed before its folder is removed.
    List.reset();
    std::filesystem::remove_all(Dir);
  }

  void Make(std::unique_ptr<IPlayListCDReader> CDReader = nullptr) {
    // The old window is destroyed before the new one is built around the same fakes.
    List.reset();
    List = std::make_unique<TPlayList>(Player, DetailWindow, std::move(CDReader));
    // Asked keeps the dialog as the playlist filled it in, before an answer changes it.
    List->SetDialogRunner([this](TFileDialog& Dialog) {
      Asked.push_back(Dialog);
      if (Answers.empty()) return false;
      const TDialogAnswer answer = Answers.front();
      Answers.pop_front();
      return answer(Dialog);
    });
    List->SetErrorReporter([this](const std::string& Text) { Errors.push_back(Text); });
    List->show();
  }
  void MakeWithDrives(std::vector<std::vector<uint32_t>> Tracks) {
    auto reader = std::make_unique<TFakeCDReader>(std::move(Tracks));
    Reader = reader.get();
    Make(std::move(reader));
  }

  void Click(QWidget* Button) { QTest::mouseClick(Button, Qt::LeftButton, {}, Button->rect().center()); }
  // Adds the items through the Add button and its dialog.
  void Fill(std::vector<std::string> Items) {
    Answers.push_back(Choose(std::move(Items)));
    Click(List->btnAdd);
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < List->PlayListBox->count(); ++i) rows.push_back(List->PlayListBox->item(i)->text().toStdString());
    return rows;
  }
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < List->PlayListBox->count(); ++i)
      if (List->PlayListBox->item(i)->isSelected()) rows.push_back(i);
    return rows;
  }
  void Select(std::initializer_list<int> Rows) {
    List->PlayListBox->clearSelection();
    for (int row : Rows) List->PlayListBox->item(row)->setSelected(true);
  }
  // NoUpdate moves the current row while leaving the selection as it is.
  void Focus(int Row) {
    List->PlayListBox->selectionModel()->setCurrentIndex(List->PlayListBox->model()->index(Row, 0),
                                                         QItemSelectionModel::NoUpdate);
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  std::string Label() const { return List->JCurrentPlayListName->text().toStdString(); }
  void WriteText(const std::string& Name, const std::string& Bytes) const {
    std::ofstream(Dir / Name, std::ios::binary) << Bytes;
  }
};

// Defaults that no hand-out produces, so a test can see which fields a call set.
struct THandOut {
  std::string Name = "unset";
  int Index = -99;
  bool FileMode = false;
};

inline THandOut Next(TPlayList& List) {
  THandOut out;
  List.GetNextItem(out.Name, out.Index, out.FileMode);
  return out;
}

inline THandOut Previous(TPlayList& List) {
  THandOut out;
  List.GetPreviousItem(out.Name, out.Index, out.FileMode);
  return out;
}
