#pragma once
// The playlist window: the list of items to play, its editing commands, its files, and the hand-out
// of the next and previous item to the player.
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FileDialog.h"
#include "control/ItemDetails.h"
#include "control/PlayListModel.h"
#include "control/PlayListOrder.h"
#include "control/SongTags.h"
#include "app/PlayListPeers.h"
#include "skin/BitmapButton.h"
#include "skin/BitmapLabel.h"
#include "skin/BitmapList.h"
#include "skin/PanelFill.h"

// A row's song length, as the row's right-hand text.
constexpr int kRowLengthRole = Qt::UserRole + 1;

class TPlayList : public QWidget {
 public:
  // Player and Detail must outlive the window. Without a CD reader the window has no drive:
  // CD items still show, their lengths are unknown.
  TPlayList(IPlayListPlayer& Player, IPlayListDetail& Detail,
            std::unique_ptr<IPlayListCDReader> CDReader = nullptr, QWidget* Parent = nullptr);
  ~TPlayList() override;

  // Handlers of the window's controls.
  void btnAddClick();
  void btnCutClick();
  void btnCopyClick();
  void btnPasteClick();
  void btnUndoClick();
  // Ctrl+Z: back before the last change, unless already there; Ctrl+Y: forward again after it.
  void UndoStepClick();
  void RedoClick();
  void btnUpClick();
  void btnDownClick();
  void btnRepeatClick();
  void btnRandomOrderClick();
  void btnReverseOrderClick();
  void btnNameOrderClick();
  void btnLengthClick();
  void btnNewClick();
  void btnOpenClick();
  void btnSaveClick();
  void btnSaveAsClick();
  void PlayListBoxDblClick();
  void DetailClick();

  // Operations for the player.
  // Name is the end-of-list marker "0" when there is nothing more to play. For a CD item, Index
  // is its track index and the player's CD drive is set to the item's drive.
  void GetNextItem(std::string& Name, int& Index, bool& FileMode);
  void GetPreviousItem(std::string& Name, int& Index, bool& FileMode);
  void SyncCursorToFocus();
  void AddDialogFiles(bool FromPlayer);
  void AddCommandLineFile();
  void AddDroppedFiles(int Count, bool FromPlaylistWindow);
  // Names dropped on this window, as a file manager delivers them.
  void WMDropFiles(const std::vector<std::string>& Names);
  void ClearList();
  void RefreshListBox();
  void SaveUndoSnapshot();
  // False, after showing why, when the list could not be read; nothing has changed then.
  bool OpenPlayList(bool FromCommandLine);
  bool LoadModel(const std::string& FileName);
  void SetPlayListName(const std::string& Name);
  // The song font chosen in the player's font dialog, on the memos, the list and the song labels.
  void ApplyFonts(const QFont& Font);
  void SelectDrive(char Letter);
  bool IsCDItem(int Index) const;
  char GetItemDrive(int Index) const;
  int GetItemTrack(int Index) const;

  // The model and the state the commands work on.
  TPlayListModel& Model() { return FModel; }
  const std::vector<std::string>& Items() const { return FModel.Items(); }
  int ItemCount() const { return FModel.ItemCount(); }
  const std::vector<std::string>& ClipBoard() const { return FModel.ClipBoard(); }
  const std::vector<std::string>& PLDropList() const { return FDropList; }
  int Cursor() const { return FModel.Cursor(); }
  void SetCursor(int Value) { FModel.SetCursor(Value); }
  bool RepeatOn() const { return FModel.RepeatOn(); }
  std::string CDDriveLetter() const { return FCDDriveLetter; }
  int CDDeviceID() const { return FCDDeviceID; }

  // Seams: how dialogs are answered, how errors are shown, where song lengths and the time for
  // the shuffle come from.
  void SetDialogRunner(TFileDialogRunner Runner) { FDialogRunner = std::move(Runner); }
  void SetErrorReporter(std::function<void(const std::string&)> Reporter) { FReportError = std::move(Reporter); }
  void SetSongLengths(TSongLengthFn LengthOf) { FSongLength = std::move(LengthOf); }
  // Where the rows' artists and titles come from.
  void SetTagReader(TSongTagReader Reader) { FReadTags = std::move(Reader); }
  void SetClock(TSecondsClock Clock) { FClock = std::move(Clock); }

  TMMBitmapList MMBitmapList1;
  QWidget* ImagePanel;
  QLabel* SongImage;
  QLabel* SongTitle;
  QTabWidget* PageControl;
  QPlainTextEdit* Lyrics;
  QPlainTextEdit* Comment;
  TMMPanelFill* FilePanel;
  TMMBitmapButton* btnNew;
  TMMBitmapButton* btnOpen;
  TMMBitmapButton* btnSave;
  TMMBitmapButton* btnSaveAs;
  TMMBitmapButton* btnNameOrder;
  TMMBitmapButton* btnRandomOrder;
  TMMBitmapButton* btnReverseOrder;
  TMMBitmapButton* btnLength;
  QPushButton* Detail;
  QListWidget* PlayListBox;
  TMMPanelFill* Panel2;
  QLabel* PlayListLabel;
  QLabel* JCurrentPlayListName;
  TMMPanelFill* EditPanel;
  TMMBitmapButton* btnRepeat;
  TMMBitmapButton* btnAdd;
  TMMBitmapButton* btnCut;
  TMMBitmapButton* btnCopy;
  TMMBitmapButton* btnPaste;
  TMMBitmapButton* btnUp;
  TMMBitmapButton* btnDown;
  TMMBitmapButton* btnUndo;
  TMMPanelFill* SelectedTimePanel;
  TMMPanelFill* TotalTimePanel;
  QLabel* SelectedTime;
  QLabel* TotalTime;
  TFileDialog OpenDialog;
  TFileDialog SaveDialog;
  TFileDialog AddFileDialog;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateControls();
  void CreateFilePanel();
  void CreateEditPanel();
  void CreateTimePanels();
  void CreateDialogs();
  void ConnectHandlers();
  void FormCreate();

  // Runs a command; a file error ends it and is shown, leaving the model as it was.
  bool Guarded(const std::function<void()>& Command);
  bool RunDialog(TFileDialog& Dialog);
  void ReplaceModel(std::vector<std::string> Items);
  void LabelUntitledWhenUnnamed();
  std::vector<int> SelectedRows() const;
  void SelectRow(int Row, bool Selected);
  int FocusedRow() const;
  void ExchangeRows(int From, int To);
  bool ListBoxKey(const QKeyEvent& Key);
  std::optional<int64_t> ItemLength(const std::string& Item);
  QString RowText(int Row, const std::string& Item);
  TItemDetails ReadItemDetails(const std::string& Item);
  // Reads a few rows' artists, titles and lengths from the event loop, and shows them.
  void ReadSomeDetails();
  void ShowRowDetails();
  void ShowTimes();

  IPlayListPlayer& FPlayer;
  IPlayListDetail& FDetail;
  std::unique_ptr<IPlayListCDReader> FCDReader;
  TPlayListModel FModel;
  TItemDetailsCache FDetails{[this](const std::string& Item) { return ReadItemDetails(Item); }};
  QTimer FDetailsTimer;
  std::vector<std::string> FDropList;
  std::string FCDDriveLetter;
  int FCDDeviceID = 0;
  TFileDialogRunner FDialogRunner;
  std::function<void(const std::string&)> FReportError;
  TSongLengthFn FSongLength;
  TSongTagReader FReadTags;
  TSecondsClock FClock;
};
