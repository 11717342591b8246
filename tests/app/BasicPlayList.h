#pragma once
// A plain list of names handed out in order, for running the player window without the playlist
// window: the list, the cursor, the focused row and the repeat switch, nothing shown.
#include "app/PlayerPeers.h"

class TBasicPlayList : public IPlayerPlayList {
 public:
  void GetNextItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) override;
  void GetPreviousItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) override;
  int SyncCursorToFocus() override;
  int ItemCount() const override { return static_cast<int>(Items.size()); }
  void SetCursor(int Value) override { Cursor = Value; }
  void AddDialogFiles(const std::vector<std::string>& Names) override;
  void AddCommandLineFile(const std::string& Name) override { Items.push_back(Name); }
  void AddDroppedFiles(const std::vector<std::string>& Names) override;
  bool OpenPlayList(const std::string& FileName, bool FromCommandLine) override;
  void ShowSong(const std::string& Title, const std::string& Comment, const std::string& Lyrics,
                const std::string& PicturePath) override;
  void ShowWindow(bool Visible) override { WindowVisible = Visible; }
  bool RepeatOn() const override { return Repeat; }
  std::string PlayListName() const override { return Name; }
  std::vector<std::string> PlayListItems() const override { return Items; }
  void AutoOpenArtistPage(const std::string& FileName) override { ArtistPagesAsked.push_back(FileName); }

  std::vector<std::string> Items;
  int Cursor = 0;
  int Focused = 0;
  bool Repeat = false;
  bool WindowVisible = false;
  std::string Name;
  std::string Title, Comment, Lyrics, PicturePath;
  std::vector<std::string> ArtistPagesAsked;

 private:
  void HandOut(int Row, std::string& Name, int& Index, bool& FileMode, char& CDDrive) const;
};

// "Track07.cda" and the like: the track index (0-based) of a CD item name, -1 when there is none.
int CDTrackIndexOf(const std::string& Name);
