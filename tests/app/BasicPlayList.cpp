/*
 * Backs the player's playlist peer with a plain vector of names. GetNextItem and GetPreviousItem
 * move Cursor and pass the chosen row to HandOut, which fills the caller's out-parameters. HandOut
 * treats CD track names apart, turning the name into a track index and a drive letter. A Name of
 * "0" tells the caller there is no item to play. Opening a playlist file replaces the whole list
 * and puts the cursor back at the first row, while the Add methods append.
 */
#include "tests/app/BasicPlayList.h"

#include <cctype>
#include <fstream>

#include "control/MediaKind.h"

// Joins every digit before the first dot into one number and makes it 0-based, so "Track07.cda"
// gives 6; a name with no digits, or with digits adding up to 0 or above 99, gives -1.
int CDTrackIndexOf(const std::string& Name) {
  const std::string_view File = FileNamePart(Name);
  int Number = 0;
  bool Digits = false;
  for (char C : File) {
    if (C == '.') break;
    if (std::isdigit(static_cast<unsigned char>(C))) {
      Number = Number * 10 + (C - '0');
      Digits = true;
      if (Number > 99) return -1;
    }
  }
  return Digits && Number > 0 ? Number - 1 : -1;
}

void TBasicPlayList::HandOut(int Row, std::string& Name, int& Index, bool& FileMode, char& CDDrive) const {
  Name = Items[static_cast<size_t>(Row)];
  FileMode = GetMediaKind(Name) != mkCDTrack;
  Index = Row;
  if (!FileMode) {
    // For a CD track, Index is the track index, not the row, and CDDrive is set only when the name
    // starts with a drive letter and colon.
    Index = CDTrackIndexOf(Name);
    if (Name.size() > 1 && Name[1] == ':') CDDrive = static_cast<char>(std::toupper(static_cast<unsigned char>(Name[0])));
  }
}

void TBasicPlayList::GetNextItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) {
  // With Repeat on, running past the last row starts again at row 0.
  if (Cursor >= ItemCount() && Repeat) Cursor = 0;
  if (Cursor < 0 || Cursor >= ItemCount()) {
    Name = "0";
    return;
  }
  HandOut(Cursor++, Name, Index, FileMode, CDDrive);
}

void TBasicPlayList::GetPreviousItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) {
  // The cursor stands after the item playing now.
  Cursor -= 2;
  // With row 0 playing, Cursor is 1 and drops to -1, so it goes back to 0 and the caller gets "0".
  if (Cursor < 0) {
    Cursor = 0;
    Name = "0";
    Index = -1;
    return;
  }
  HandOut(Cursor++, Name, Index, FileMode, CDDrive);
}

int TBasicPlayList::SyncCursorToFocus() {
  // A focused row past the end falls back to row 0.
  Cursor = Focused < ItemCount() ? Focused : 0;
  return Cursor;
}

void TBasicPlayList::AddDialogFiles(const std::vector<std::string>& Names) { Items.insert(Items.end(), Names.begin(), Names.end()); }

void TBasicPlayList::AddDroppedFiles(const std::vector<std::string>& Names) {
  for (const std::string& Name : Names)
    if (GetMediaKind(Name) == mkPlayList)
      OpenPlayList(Name, false);
    else
      Items.push_back(Name);
}

bool TBasicPlayList::OpenPlayList(const std::string& FileName, bool) {
  std::ifstream File(FileName);
  if (!File) return false;
  std::vector<std::string> Read;
  for (std::string Line; std::getline(File, Line);) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    // Blank lines and lines starting with '#' are skipped.
    if (!Line.empty() && Line[0] != '#') Read.push_back(Line);
  }
  Items = std::move(Read);
  Cursor = 0;
  Name = FileName;
  return true;
}

void TBasicPlayList::ShowSong(const std::string& ATitle, const std::string& AComment, const std::string& ALyrics,
                              const std::string& APicturePath) {
  Title = ATitle;
  Comment = AComment;
  Lyrics = ALyrics;
  PicturePath = APicturePath;
}
