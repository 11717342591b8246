#pragma once
// The playlist without a window: the items, the cursor that hands them out, repeat, the
// clipboard, undo, the re-orderings and the list files. The playlist window shows it (and
// rebuilds its rows after each command) and passes it the rows the user selected; the model
// tells the window which rows to mark as it hands out items.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "control/PlayListOrder.h"

class TPlayListModel {
 public:
  // The undo snapshots are kept in a private folder of their own, removed with the model.
  TPlayListModel();
  ~TPlayListModel();
  TPlayListModel(const TPlayListModel&) = delete;
  TPlayListModel& operator=(const TPlayListModel&) = delete;

  const std::vector<std::string>& Items() const { return FItems; }
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  // The next item to hand out; the one playing is Cursor() - 1.
  int Cursor() const { return FCursor; }
  void SetCursor(int Value) { FCursor = Value; }
  bool RepeatOn() const { return FRepeat; }
  void SetRepeat(bool Value) { FRepeat = Value; }
  const std::vector<std::string>& ClipBoard() const { return FClipBoard; }

  // Name is the end-of-list marker "0" when there is nothing more to hand out. For a CD item,
  // FileMode is false, Index its track index and CDDrive its drive letter (upper case).
  void GetNextItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive);
  void GetPreviousItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive);

  // Editing. Each command that can be undone first writes a snapshot; when that cannot be
  // written it throws EPlayListFileError and the list is as it was.
  void SaveUndoSnapshot();
  // Name itself, or for a folder every song below it (no snapshot: the caller took one).
  void AddSongs(const std::string& Name);
  void MarkModified() { FModified = true; }
  // The rows (any order) go to the clipboard in list order; false when none was given.
  bool Cut(std::vector<int> Rows);
  void Copy(std::vector<int> Rows);
  // The clipboard goes in after Row (-1: at the top), in clipboard order.
  void Paste(int AfterRow);
  // Back to the list before the last change; pressed again, forward to the list after it (the
  // Undo button).
  void Undo();
  // Back to the list before the last change, unless that is the list shown (Ctrl+Z).
  void UndoStep();
  // Forward to the list after the change an undo took back; nothing otherwise (Ctrl+Y).
  void RedoStep();
  bool CanUndo() const { return !FUndoFile.empty(); }
  void Exchange(int Row, int Other);
  void Reverse();
  void SortByName();
  void Shuffle(const TSecondsClock& Clock);
  void SortByLength(const TSongLengthFn& LengthOf);

  // Whole lists.
  void Replace(std::vector<std::string> Items);
  // Empties the list; the cursor returns to the top and undo forgets its snapshots.
  void Clear();
  void ForgetUndo() {
    FUndoFile.clear();
    FUndone = false;
  }
  void WriteTo(const std::string& FileName) const;

  // Told which rows to mark or unmark as items are handed out.
  std::function<void(int Row, bool Selected)> OnSelectRow;
  // The row the user last focused, -1 for none.
  std::function<int()> FocusedRow;

 private:
  void SelectRow(int Row, bool Selected);
  void HandOut(std::string& Name, int& Index, bool& FileMode, char& CDDrive) const;

  std::vector<std::string> FItems;
  std::vector<std::string> FClipBoard;
  int FCursor = 0;
  bool FRepeat = false;
  bool FModified = true;
  std::string FUndoFolder;
  std::string FUndoFiles[2];
  std::string FUndoFile;  // empty, or one of FUndoFiles: the list before the last change
  bool FUndone = false;   // the list shown is the one before the last change
};
