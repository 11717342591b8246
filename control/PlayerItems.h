#pragma once
// The playlist as the playback controller sees it. Names handed out are the end-of-list marker
// "0" when there is nothing more to play; for a CD item Index is the track index and CDDrive its
// drive letter.
#include <string>
#include <vector>

class IPlayerItems {
 public:
  virtual ~IPlayerItems() = default;
  virtual void GetNextItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) = 0;
  virtual void GetPreviousItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) = 0;
  // The cursor moves to the focused row; returns that row.
  virtual int SyncCursorToFocus() = 0;
  virtual int ItemCount() const = 0;
  virtual void SetCursor(int Value) = 0;
  // The names chosen in the player's "Add songs" dialog.
  virtual void AddDialogFiles(const std::vector<std::string>& Names) = 0;
  virtual void AddCommandLineFile(const std::string& Name) = 0;
  // Dropped or handed-over names; a playlist file among them is opened instead of added.
  virtual void AddDroppedFiles(const std::vector<std::string>& Names) = 0;
  // Replaces the list with the playlist file's items; false when it could not be read (the
  // playlist has said why).
  virtual bool OpenPlayList(const std::string& FileName, bool FromCommandLine) = 0;
  virtual bool RepeatOn() const = 0;
  virtual std::vector<std::string> PlayListItems() const = 0;
};
