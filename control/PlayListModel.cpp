/*
 * Keeps the playlist items, a play cursor, a clipboard and two undo snapshot files in a private
 * folder. FCursor is one past the item last handed out: GetNextItem hands out the item at the
 * cursor and GetPreviousItem the one two back, and both move the row selection through the
 * callbacks. Cut and Paste save a snapshot of the list before they change it, and Undo, UndoStep
 * and RedoStep read the snapshots back.
 */
#include "control/PlayListModel.h"

#include <algorithm>

#include "control/CDItemName.h"
#include "control/FolderSongs.h"
#include "platform/fs/PrivateFolder.h"
#include "playlist/PlayListFile.h"

namespace {

// The name handed out when no item follows, in either direction.
constexpr const char* kEndOfList = "0";

// Sorted and without duplicates, so cut and copied rows keep list order and each is taken once:
// {4, 1, 1} gives {1, 4}.
std::vector<int> SortedUnique(std::vector<int> Rows) {
  std::sort(Rows.begin(), Rows.end());
  Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
  return Rows;
}

}  // namespace

TPlayListModel::TPlayListModel() {
  FUndoFolder = MakePrivateFolder("tarq-player-undo");
  // Without the folder the undo file names stay empty, and SaveUndoSnapshot throws.
  if (!FUndoFolder.empty()) {
    FUndoFiles[0] = FUndoFolder + "/undo0.pl";
    FUndoFiles[1] = FUndoFolder + "/undo1.pl";
  }
}

TPlayListModel::~TPlayListModel() { RemovePrivateFolder(FUndoFolder); }

void TPlayListModel::SelectRow(int Row, bool Selected) {
  if (OnSelectRow && Row >= 0 && Row < ItemCount()) OnSelectRow(Row, Selected);
}

// ---- Hand-out -----------------------------------------------------------------------------------

void TPlayListModel::HandOut(std::string& Name, int& Index, bool& FileMode, char& CDDrive) const {
  // FCursor must index an item here; both callers bring it into range first.
  const std::string& Item = FItems[FCursor];
  Name = Item;
  Index = FCursor;
  FileMode = !IsCDItemText(Item);
  if (!FileMode) {
    CDDrive = CDItemDrive(Item);
    // A CD item gives its drive and its 0-based track, so D:\Track03.cda gives 2.
    Index = CDItemTrackIndex(Item);
  }
}

void TPlayListModel::GetNextItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) {
  if (FocusedRow) SelectRow(FocusedRow(), false);
  const int n = ItemCount();
  // Past the end, only repeat goes on.
  if (FCursor < n || FRepeat) {
    if (n == 0) return;
    // Wraps in either direction: with 5 items a cursor of 5 becomes 0 and a cursor of -1 becomes
    // 4.
    FCursor = ((FCursor % n) + n) % n;
    if (FCursor > 0) {
      SelectRow(FCursor - 1, false);
      SelectRow(FCursor, true);
    } else {
      // Wrapped to the first row, so the last row is deselected.
      SelectRow(n - 1, false);
      SelectRow(0, true);
    }
    HandOut(Name, Index, FileMode, CDDrive);
    FCursor += 1;
  } else {
    Name = kEndOfList;
    Index = 0;
  }
}

void TPlayListModel::GetPreviousItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) {
  if (FocusedRow) SelectRow(FocusedRow(), false);
  const int c = FCursor;
  const int n = ItemCount();
  if ((c > 1 || FRepeat) && n > 0) {
    // Two back from one past the current item: with item 2 playing the cursor is 3, so item 1 is
    // handed out. On the first item without repeat (cursor 1) the list has ended.
    FCursor = c - 2;
    if (FCursor == -1) {
      FCursor = n - 1;
      SelectRow(FCursor, true);
      SelectRow(0, false);
    } else {
      // Under repeat, cursor 0 follows the hand-out of the last item (see the wrap below), so the
      // item before the last comes next.
      if (FCursor == -2) FCursor = n - 2;
      // A one-item list, or a cursor left behind by a shorter list, still gives a real item.
      FCursor = std::clamp(FCursor, 0, n - 1);
      SelectRow(FCursor, true);
      SelectRow(FCursor + 1, false);
    }
    HandOut(Name, Index, FileMode, CDDrive);
    FCursor += 1;
    // With repeat the cursor wraps, so handing out the last item leaves it at 0.
    if (FRepeat) FCursor %= n;
  } else {
    Name = kEndOfList;
    Index = -1;
  }
}

// ---- Editing ------------------------------------------------------------------------------------

void TPlayListModel::SaveUndoSnapshot() {
  // Thrown before anything changes, so the list stays as it was.
  if (FUndoFolder.empty()) throw EPlayListFileError("There is no folder to keep the undo files in.");
  // The first snapshot goes to the first file.
  if (FUndoFile.empty()) FUndoFile = FUndoFiles[0];
  WriteTo(FUndoFile);
  // FModified marks the list as changed since the snapshot.
  FModified = true;
  FUndone = false;
}

void TPlayListModel::AddSongs(const std::string& Name) {
  if (!IsFolder(Name)) {
    FItems.push_back(Name);
  } else {
    const std::vector<std::string> Songs = SongsInFolder(Name);
    FItems.insert(FItems.end(), Songs.begin(), Songs.end());
  }
}

bool TPlayListModel::Cut(std::vector<int> Rows) {
  Rows = SortedUnique(std::move(Rows));
  std::erase_if(Rows, [this](int Row) { return Row < 0 || Row >= ItemCount(); });
  // With no valid rows there is no snapshot, the clipboard is kept and the result is false.
  if (Rows.empty()) return false;
  SaveUndoSnapshot();
  FClipBoard.clear();
  std::vector<std::string> Kept;
  Kept.reserve(FItems.size() - Rows.size());
  size_t Next = 0;
  for (int i = 0; i < ItemCount(); ++i) {
    // Rows is sorted, so one index into it walks along with i, and taken items reach the clipboard
    // in list order.
    const bool Taken = Next < Rows.size() && Rows[Next] == i;
    (Taken ? FClipBoard : Kept).push_back(std::move(FItems[i]));
    Next += Taken;
  }
  FItems = std::move(Kept);
  return true;
}

void TPlayListModel::Copy(std::vector<int> Rows) {
  Rows = SortedUnique(std::move(Rows));
  std::erase_if(Rows, [this](int Row) { return Row < 0 || Row >= ItemCount(); });
  if (Rows.empty()) return;
  FClipBoard.clear();
  for (int Row : Rows) FClipBoard.push_back(FItems[Row]);
}

void TPlayListModel::Paste(int AfterRow) {
  if (FClipBoard.empty()) return;
  SaveUndoSnapshot();
  // An AfterRow of -1 inserts at the front; a row at or past the end appends.
  const int At = std::clamp(AfterRow + 1, 0, ItemCount());
  FItems.insert(FItems.begin() + At, FClipBoard.begin(), FClipBoard.end());
}

// Two snapshot files used in turn: the one named holds the list before the last change; Undo
// keeps the list of now in the other, so a second Undo brings it back.
void TPlayListModel::Undo() {
  if (FUndoFile.empty()) return;
  const int Current = FUndoFile == FUndoFiles[0] ? 0 : 1;
  const std::string& Other = FUndoFiles[1 - Current];
  // Nothing has changed since the last Undo, so the other file holds the list from before it; this
  // switches back to it and flips FUndone.
  if (!FModified) {
    std::vector<std::string> Items = ReadPlayListFile(Other);
    FUndoFile = Other;
    Replace(std::move(Items));
    FUndone = !FUndone;
  } else {
    std::vector<std::string> Items = ReadPlayListFile(FUndoFiles[Current]);
    // The current list is written before Replace overwrites it.
    WriteTo(Other);
    Replace(std::move(Items));
    FModified = false;
    FUndone = true;
  }
}

void TPlayListModel::UndoStep() {
  // Undo flips between the two lists, so this flag lets UndoStep act only from the changed state
  // and RedoStep only from the undone one.
  if (!FUndone) Undo();
}

void TPlayListModel::RedoStep() {
  if (FUndone) Undo();
}

void TPlayListModel::Exchange(int Row, int Other) {
  if (Row < 0 || Other < 0 || Row >= ItemCount() || Other >= ItemCount()) return;
  std::swap(FItems[Row], FItems[Other]);
}

void TPlayListModel::Reverse() {
  ReverseItems(FItems);
}

// The call inside is qualified so that the free function runs, not this member.
void TPlayListModel::SortByName() {
  ::SortByName(FItems);
}

void TPlayListModel::Shuffle(const TSecondsClock& Clock) {
  if (ItemCount() > 1) ShuffleItems(FItems, Clock);
}

void TPlayListModel::SortByLength(const TSongLengthFn& LengthOf) {
  ::SortByLength(FItems, LengthOf);
}

// ---- Whole lists --------------------------------------------------------------------------------

void TPlayListModel::Replace(std::vector<std::string> Items) {
  // Cursor and undo state are left as they are; GetPreviousItem clamps a cursor that lies beyond a
  // shorter list.
  FItems = std::move(Items);
}

void TPlayListModel::Clear() {
  FItems.clear();
  // The cursor goes back to the start, so the next item handed out is the first.
  FCursor = 0;
  ForgetUndo();
}

void TPlayListModel::WriteTo(const std::string& FileName) const { WritePlayListFile(FileName, FItems); }
