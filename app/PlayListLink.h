#pragma once
// Joins the player window to the playlist window and the detail window: what the player asks of
// the list goes to the playlist window, what the playlist asks of the details to the detail window.
#include "app/PlayList.h"
#include "app/PlayListPeers.h"
#include "app/PlayerPeers.h"
#include "app/detail/DetailForm.h"

class TDetailLink : public IPlayListDetail {
 public:
  explicit TDetailLink(TDetailForm& Form) : FForm(Form) {}
  void SetIsCurrent(bool Value) override { FForm.FIsCurrent = Value; }
  void SetRow(int Value) override { FForm.FRow = Value; }
  void SetFileName(const std::string& Value) override { FForm.FFileName = Value; }
  void ShowDetail() override;

 private:
  TDetailForm& FForm;
};

class TPlayListLink : public IPlayerPlayList {
 public:
  // The playlist window is made after the player window (it needs the player), so it joins later.
  explicit TPlayListLink(TDetailForm& Detail) : FDetail(Detail) {}
  void Attach(TPlayList& PlayList) { FListWindow = &PlayList; }
  void GetNextItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) override;
  void GetPreviousItem(std::string& Name, int& Index, bool& FileMode, char& CDDrive) override;
  int SyncCursorToFocus() override;
  int ItemCount() const override { return List().ItemCount(); }
  void SetCursor(int Value) override { List().SetCursor(Value); }
  // The playlist window reads the names from the player itself.
  void AddDialogFiles(const std::vector<std::string>&) override { List().AddDialogFiles(true); }
  void AddCommandLineFile(const std::string&) override { List().AddCommandLineFile(); }
  void AddDroppedFiles(const std::vector<std::string>& Names) override;
  bool OpenPlayList(const std::string& FileName, bool FromCommandLine) override;
  void ShowSong(const std::string& Title, const std::string& Comment, const std::string& Lyrics,
                const std::string& PicturePath) override;
  void ShowWindow(bool Visible) override;
  bool RepeatOn() const override { return List().RepeatOn(); }
  std::string PlayListName() const override { return List().SaveDialog.FileName; }
  std::vector<std::string> PlayListItems() const override { return List().Items(); }
  void AutoOpenArtistPage(const std::string& FileName) override { FDetail.AutoOpenArtistPage(FileName); }
  void ApplyFonts(const QFont& Font) override;

 private:
  TPlayList& List() const { return *FListWindow; }
  TPlayList* FListWindow = nullptr;
  TDetailForm& FDetail;
};
