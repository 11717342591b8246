#include "app/PlayList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <algorithm>

#include "control/CDItemName.h"
#include "control/FolderSongs.h"
#include "control/MediaKind.h"
#include "playlist/PlayListFile.h"
#include "control/SongLength.h"
#include "platform/fs/PrivateFolder.h"

namespace {

constexpr const char* kEndOfList = "0";
constexpr int kRepeatOff = 0;
constexpr int kRepeatOn = 17;

// The reader of a machine without a CD drive.
class TNoCDDrive : public IPlayListCDReader {
 public:
  std::string DriveLetter() const override { return "Invalid DeviceID"; }
  int DeviceID() const override { return FDeviceID; }
  void SetDeviceID(int Value) override { FDeviceID = Value; }
  bool ReadTOC() override { return false; }
  int TrackCount() const override { return 0; }
  uint32_t TrackLength(int) const override { return 0; }

 private:
  int FDeviceID = 0;
};

class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool IsDriveLetter(const std::string& Text) { return Text.size() == 1; }

}  // namespace

TPlayList::TPlayList(IPlayListPlayer& Player, IPlayListDetail& Detail, std::unique_ptr<IPlayListCDReader> CDReader,
                     QWidget* Parent)
    : QWidget(Parent, Qt::Window),
      FPlayer(Player),
      FDetail(Detail),
      FCDReader(CDReader ? std::move(CDReader) : std::make_unique<TNoCDDrive>()),
      FSongLength(SongLengthMs),
      FClock(CalendarSeconds) {
  FUndoFolder = MakePrivateFolder("tarq-player-undo");
  if (!FUndoFolder.empty()) {
    FUndoFiles[0] = FUndoFolder + "/undo0.pl";
    FUndoFiles[1] = FUndoFolder + "/undo1.pl";
  }
  FReportError = [this](const std::string& Text) {
    QMessageBox::critical(this, "Tarq Player", QString::fromStdString(Text));
  };
  CreateControls();
  ConnectHandlers();
  FormCreate();
}

TPlayList::~TPlayList() { RemovePrivateFolder(FUndoFolder); }

void TPlayList::ConnectHandlers() {
  const auto on = [this](TMMBitmapButton* Button, void (TPlayList::*Handler)()) {
    Button->OnClick = [this, Handler](TComponent*) { (this->*Handler)(); };
  };
  on(btnNew, &TPlayList::btnNewClick);
  on(btnOpen, &TPlayList::btnOpenClick);
  on(btnSave, &TPlayList::btnSaveClick);
  on(btnSaveAs, &TPlayList::btnSaveAsClick);
  on(btnNameOrder, &TPlayList::btnNameOrderClick);
  on(btnRandomOrder, &TPlayList::btnRandomOrderClick);
  on(btnReverseOrder, &TPlayList::btnReverseOrderClick);
  on(btnLength, &TPlayList::btnLengthClick);
  on(btnRepeat, &TPlayList::btnRepeatClick);
  on(btnAdd, &TPlayList::btnAddClick);
  on(btnCut, &TPlayList::btnCutClick);
  on(btnCopy, &TPlayList::btnCopyClick);
  on(btnPaste, &TPlayList::btnPasteClick);
  on(btnUp, &TPlayList::btnUpClick);
  on(btnDown, &TPlayList::btnDownClick);
  on(btnUndo, &TPlayList::btnUndoClick);
  QObject::connect(Detail, &QPushButton::clicked, this, [this] { DetailClick(); });
  QObject::connect(PlayListBox, &QListWidget::itemDoubleClicked, this, [this] { PlayListBoxDblClick(); });
  PlayListBox->installEventFilter(this);
  JCurrentPlayListName->installEventFilter(this);
}

// ---- Commands and their safety net ------------------------------------------------------------

bool TPlayList::Guarded(const std::function<void()>& Command) {
  try {
    Command();
    return true;
  } catch (const std::exception& Error) {
    FReportError(Error.what());
    return false;
  }
}

bool TPlayList::RunDialog(TFileDialog& Dialog) {
  return FDialogRunner ? FDialogRunner(Dialog) : RunQtFileDialog(this, Dialog);
}

void TPlayList::WriteModel(const std::string& FileName) const { WritePlayListFile(FileName, FItems); }

void TPlayList::ReplaceModel(std::vector<std::string> Items) {
  FItems = std::move(Items);
  RefreshListBox();
}

void TPlayList::LabelUntitledWhenUnnamed() {
  if (SaveDialog.FileName.empty()) SetPlayListName("Untitled");
}

void TPlayList::SaveUndoSnapshot() {
  if (FUndoFolder.empty()) throw EPlayListFileError("There is no folder to keep the undo files in.");
  if (FUndoFile.empty()) FUndoFile = FUndoFiles[0];
  WriteModel(FUndoFile);
  FModified = true;
}

// ---- Rows ---------------------------------------------------------------------------------------

int TPlayList::FocusedRow() const { return PlayListBox->currentRow(); }

void TPlayList::SelectRow(int Row, bool Selected) {
  if (QListWidgetItem* item = PlayListBox->item(Row)) item->setSelected(Selected);
}

QString TPlayList::RowText(int Row, const std::string& Item) {
  if (!IsCDItemText(Item)) {
    const std::string_view name = FileNamePart(Item);
    return QString::number(Row) + ". " + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  }
  const char drive = CDItemDrive(Item);
  if (!IsDriveLetter(FCDDriveLetter) || FCDDriveLetter[0] != drive) SelectDrive(drive);
  return QString("%1. Track %2 (%3:\\) ").arg(Row).arg(CDItemTrackNumber(Item)).arg(QChar(drive));
}

void TPlayList::RefreshListBox() {
  QStringList rows;
  rows.reserve(ItemCount());
  for (int i = 0; i < ItemCount(); ++i) rows << RowText(i + 1, FItems[i]);
  PlayListBox->setUpdatesEnabled(false);
  PlayListBox->clear();
  PlayListBox->addItems(rows);
  PlayListBox->setUpdatesEnabled(true);
}

void TPlayList::ExchangeRows(int From, int To) {
  std::swap(FItems[From], FItems[To]);
  QListWidgetItem* from = PlayListBox->item(From);
  QListWidgetItem* to = PlayListBox->item(To);
  const QString text = from->text();
  from->setText(to->text());
  to->setText(text);
  SelectRow(To, true);
  SelectRow(From, false);
  // The focus goes with the row, so pressing again moves the same item further.
  PlayListBox->selectionModel()->setCurrentIndex(PlayListBox->model()->index(To, 0), QItemSelectionModel::NoUpdate);
  PlayListBox->viewport()->update();
}

// ---- Hand-out to the player ---------------------------------------------------------------------

void TPlayList::HandOut(const std::string& Item, std::string& Name, int& Index, bool& FileMode) {
  Name = Item;
  Index = FCursor;
  FileMode = !IsCDItemText(Item);
  if (!FileMode) {
    FPlayer.SetCDDrive(CDItemDrive(Item));
    Index = CDItemTrackIndex(Item);
  }
}

void TPlayList::GetNextItem(std::string& Name, int& Index, bool& FileMode) {
  SelectRow(FocusedRow(), false);
  const int n = ItemCount();
  if (FCursor < n || FRepeat) {
    if (n == 0) return;
    FCursor = ((FCursor % n) + n) % n;
    if (FCursor > 0) {
      SelectRow(FCursor - 1, false);
      SelectRow(FCursor, true);
    } else {
      SelectRow(n - 1, false);
      SelectRow(0, true);
    }
    HandOut(FItems[FCursor], Name, Index, FileMode);
    FCursor += 1;
  } else {
    Name = kEndOfList;
    Index = 0;
  }
}

void TPlayList::GetPreviousItem(std::string& Name, int& Index, bool& FileMode) {
  SelectRow(FocusedRow(), false);
  const int c = FCursor;
  const int n = ItemCount();
  if ((c > 1 || FRepeat) && n > 0) {
    FCursor = c - 2;
    if (FCursor == -1) {
      FCursor = n - 1;
      SelectRow(FCursor, true);
      SelectRow(0, false);
    } else {
      if (FCursor == -2) FCursor = n - 2;
      // A one-item list, or a cursor left behind by a shorter list, still gives a real item.
      FCursor = std::clamp(FCursor, 0, n - 1);
      SelectRow(FCursor, true);
      SelectRow(FCursor + 1, false);
    }
    HandOut(FItems[FCursor], Name, Index, FileMode);
    FCursor += 1;
    if (FRepeat) FCursor %= n;
  } else {
    Name = kEndOfList;
    Index = -1;
  }
}

void TPlayList::SyncCursorToFocus() {
  // With no focused row playback starts at the top.
  const int row = std::max(FocusedRow(), 0);
  FCursor = row;
  FPlayer.SetCurrentIndex(row);
}

// ---- Adding -------------------------------------------------------------------------------------

void TPlayList::btnAddClick() {
  if (RunDialog(AddFileDialog)) AddDialogFiles(false);
}

void TPlayList::AddDialogFiles(bool FromPlayer) {
  Guarded([&] {
    SaveUndoSnapshot();
    for (const std::string& name : FromPlayer ? FPlayer.OpenDialogFiles() : AddFileDialog.Files) AddSongs(name);
    RefreshListBox();
    if (!FromPlayer) LabelUntitledWhenUnnamed();
  });
}

void TPlayList::AddSongs(const std::string& Name) {
  if (!IsFolder(Name)) {
    FItems.push_back(Name);
    return;
  }
  const std::vector<std::string> songs = SongsInFolder(Name);
  FItems.insert(FItems.end(), songs.begin(), songs.end());
}

void TPlayList::AddCommandLineFile() {
  AddSongs(FPlayer.CommandLineText());
  FModified = true;
  RefreshListBox();
  LabelUntitledWhenUnnamed();
}

void TPlayList::AddDroppedFiles(int Count, bool FromPlaylistWindow) {
  Guarded([&] {
    SaveUndoSnapshot();
    const std::vector<std::string> names = FromPlaylistWindow ? FDropList : FPlayer.DroppedNames();
    const int count = std::min(Count, static_cast<int>(names.size()));
    for (int i = 0; i < count; ++i) {
      if (GetMediaKind(names[i]) == mkPlayList && !IsFolder(names[i])) {
        OpenDialog.FileName = names[i];
        OpenPlayList(false);
      } else {
        AddSongs(names[i]);
      }
    }
    RefreshListBox();
    LabelUntitledWhenUnnamed();
  });
}

void TPlayList::WMDropFiles(const std::vector<std::string>& Names) {
  FDropList.clear();
  for (const std::string& name : Names)
    if (GetMediaKind(name) != mkUnknown || IsFolder(name)) FDropList.push_back(name);
  TWaitCursor wait;
  if (!FDropList.empty()) AddDroppedFiles(static_cast<int>(FDropList.size()), true);
}

// ---- Editing ------------------------------------------------------------------------------------

namespace {

std::vector<int> SelectedRows(const QListWidget& Box) {
  std::vector<int> rows;
  for (const QModelIndex& index : Box.selectionModel()->selectedIndexes()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

void TPlayList::btnCutClick() {
  Guarded([&] {
    const std::vector<int> rows = SelectedRows(*PlayListBox);
    if (!rows.empty()) {
      SaveUndoSnapshot();
      FClipBoard.clear();
      std::vector<std::string> kept;
      kept.reserve(FItems.size() - rows.size());
      size_t next = 0;
      for (int i = 0; i < ItemCount(); ++i) {
        const bool cut = next < rows.size() && rows[next] == i;
        (cut ? FClipBoard : kept).push_back(std::move(FItems[i]));
        next += cut;
      }
      ReplaceModel(std::move(kept));
    }
    if (PlayListBox->count() == 0) {
      SetPlayListName(SaveDialog.FileName);
      FPlayer.SetSongLabel("Empty Play List!");
    }
  });
}

void TPlayList::btnCopyClick() {
  const std::vector<int> rows = SelectedRows(*PlayListBox);
  if (rows.empty()) return;
  FClipBoard.clear();
  for (int row : rows) FClipBoard.push_back(FItems[row]);
}

void TPlayList::btnPasteClick() {
  if (FClipBoard.empty()) return;
  Guarded([&] {
    SaveUndoSnapshot();
    const int at = std::clamp(FocusedRow() + 1, 0, ItemCount());
    FItems.insert(FItems.begin() + at, FClipBoard.begin(), FClipBoard.end());
    RefreshListBox();
  });
}

void TPlayList::btnUndoClick() {
  if (FUndoFile.empty()) return;
  Guarded([&] {
    const int current = FUndoFile == FUndoFiles[0] ? 0 : 1;
    const std::string& other = FUndoFiles[1 - current];
    if (!FModified) {
      // Redo: the state the last undo left behind.
      std::vector<std::string> items = ReadPlayListFile(other);
      FUndoFile = other;
      ReplaceModel(std::move(items));
    } else {
      std::vector<std::string> items = ReadPlayListFile(FUndoFiles[current]);
      WriteModel(other);
      ReplaceModel(std::move(items));
      FModified = false;
    }
  });
}

void TPlayList::btnUpClick() {
  const int f = FocusedRow();
  if (f <= 0) return;
  ExchangeRows(f, f - 1);
}

void TPlayList::btnDownClick() {
  const int f = FocusedRow();
  if (PlayListBox->count() == 0 || f < 0 || f >= PlayListBox->count() - 1) return;
  ExchangeRows(f, f + 1);
}

void TPlayList::btnRepeatClick() {
  if (btnRepeat->BitmapIndex() == kRepeatOff) {
    FRepeat = true;
    btnRepeat->SetBitmapIndex(kRepeatOn);
  } else if (btnRepeat->BitmapIndex() == kRepeatOn) {
    FRepeat = false;
    btnRepeat->SetBitmapIndex(kRepeatOff);
  }
}

// ---- Orders -------------------------------------------------------------------------------------

void TPlayList::btnRandomOrderClick() {
  TWaitCursor wait;
  if (PlayListBox->count() > 1) ShuffleItems(FItems, FClock);
  RefreshListBox();
}

void TPlayList::btnReverseOrderClick() {
  TWaitCursor wait;
  ReverseItems(FItems);
  RefreshListBox();
}

void TPlayList::btnNameOrderClick() {
  TWaitCursor wait;
  SortByName(FItems);
  RefreshListBox();
}

void TPlayList::btnLengthClick() {
  TWaitCursor wait;
  SortByLength(FItems, [this](const std::string& Item) { return ItemLength(Item); });
  RefreshListBox();
}

std::optional<int64_t> TPlayList::ItemLength(const std::string& Item) {
  if (!IsCDItemText(Item)) return FSongLength(Item);
  const char drive = CDItemDrive(Item);
  if (!IsDriveLetter(FCDDriveLetter) || FCDDriveLetter[0] != drive) SelectDrive(drive);
  const int track = CDItemTrackIndex(Item);
  if (!IsDriveLetter(FCDDriveLetter) || FCDDriveLetter[0] != drive || track < 0 || track >= FCDReader->TrackCount())
    return std::nullopt;
  return CDTrackLengthMs(FCDReader->TrackLength(track));
}

// ---- Whole lists --------------------------------------------------------------------------------

void TPlayList::ClearList() {
  PlayListBox->clear();
  FItems.clear();
  FCursor = 0;
  OpenDialog.FileName.clear();
  SaveDialog.FileName.clear();
  FUndoFile.clear();
}

void TPlayList::btnNewClick() {
  const bool stopExpected = FPlayer.StopExpected();
  FPlayer.StopClick();
  FPlayer.SetStopExpected(stopExpected);
  PlayListBox->clear();
  FItems.clear();
  OpenDialog.FileName.clear();
  SaveDialog.FileName.clear();
  FUndoFile.clear();
}

bool TPlayList::LoadModel(const std::string& FileName) {
  return Guarded([&] { ReplaceModel(ReadAnyPlayList(FileName)); });
}

bool TPlayList::OpenPlayList(bool FromCommandLine) {
  return Guarded([&] {
    const std::string name = FromCommandLine ? FPlayer.CommandLineText() : OpenDialog.FileName;
    // Read first: a list that cannot be read leaves playback and the old list alone.
    std::vector<std::string> items = ReadAnyPlayList(name);
    if (!FromCommandLine) {
      FPlayer.StopForNewPlayList();
      ClearList();
    }
    FPlayer.SetSongLabel("Opening Play list...");
    ReplaceModel(std::move(items));
    SetPlayListName(name);
    // Save writes the player's own format without asking: over another program's list it
    // would drop the titles and lengths, and turn a PLS, XSPF or cue sheet into something its
    // programs no longer read. Such a list is saved under a name the user chooses.
    SaveDialog.FileName = IsOwnPlayListFormat(name) ? name : "";
    OpenDialog.FileName.clear();
    FUndoFile.clear();
  });
}

void TPlayList::btnOpenClick() {
  if (!RunDialog(OpenDialog) || !OpenPlayList(false)) return;
  FPlayer.SetPlayRequested(false);
  FPlayer.NextClick();
}

void TPlayList::btnSaveClick() {
  Guarded([&] {
    if (SaveDialog.FileName.empty() || SaveDialog.FileName == "Untitled") {
      SaveDialog.FileName = "Untitled";
      if (!RunDialog(SaveDialog)) return;
    }
    WriteModel(SaveDialog.FileName);
    SetPlayListName(SaveDialog.FileName);
  });
}

void TPlayList::btnSaveAsClick() {
  Guarded([&] {
    if (SaveDialog.FileName.empty()) SaveDialog.FileName = "Untitled.pl";
    if (RunDialog(SaveDialog)) WriteModel(SaveDialog.FileName);
    SetPlayListName(SaveDialog.FileName);
  });
}

void TPlayList::SetPlayListName(const std::string& Name) {
  JCurrentPlayListName->setText(QString::fromStdString(Name));
}

// ---- CD items -----------------------------------------------------------------------------------

void TPlayList::SelectDrive(char Letter) {
  int baseID = FCDDeviceID;
  char baseLetter;
  if (IsDriveLetter(FCDDriveLetter)) {
    baseLetter = FCDDriveLetter[0];
  } else {
    // The reader points at no drive: count from the first one.
    FCDReader->SetDeviceID(0);
    const std::string first = FCDReader->DriveLetter();
    if (!IsDriveLetter(first)) return;  // no drive at all
    baseID = 0;
    baseLetter = first[0];
  }
  FCDReader->SetDeviceID(baseID + (Letter - baseLetter));
  FCDDriveLetter = FCDReader->DriveLetter();
  FCDDeviceID = FCDReader->DeviceID();
  FCDReader->ReadTOC();
}

bool TPlayList::IsCDItem(int Index) const {
  return Index >= 0 && Index < ItemCount() && IsCDItemText(FItems[Index]);
}

char TPlayList::GetItemDrive(int Index) const {
  return Index >= 0 && Index < ItemCount() ? CDItemDrive(FItems[Index]) : '\0';
}

int TPlayList::GetItemTrack(int Index) const {
  return Index >= 0 && Index < ItemCount() ? CDItemTrackIndex(FItems[Index]) : -1;
}

// ---- Window events ------------------------------------------------------------------------------

void TPlayList::PlayListBoxDblClick() {
  const int row = FocusedRow();
  if (row < 0) return;
  FPlayer.SetPlayRequested(true);
  FCursor = row;
  FPlayer.SetCurrentIndex(row);
  FPlayer.NextClick();
}

void TPlayList::DetailClick() {
  const int row = FocusedRow();
  if (FPlayer.PlayRequested()) {
    const bool current = FPlayer.CurrentIndex() == row + 1;
    FDetail.SetIsCurrent(current);
    FDetail.SetRow(current ? row : -1);
  }
  if (row < 0 || row >= ItemCount()) return;
  FDetail.SetFileName(FItems[row]);
  FDetail.ShowDetail();
}

void TPlayList::closeEvent(QCloseEvent* Event) {
  FPlayer.PlayListWindowClosed();
  QWidget::closeEvent(Event);
}

void TPlayList::mousePressEvent(QMouseEvent* Event) {
  DragMouseDown(FPlayer.DragState(), Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TPlayList::mouseMoveEvent(QMouseEvent* Event) {
  DragMouseMove(FPlayer.DragState(), *this, Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TPlayList::mouseReleaseEvent(QMouseEvent*) { DragMouseUp(FPlayer.DragState()); }

void TPlayList::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TPlayList::dropEvent(QDropEvent* Event) {
  std::vector<std::string> names;
  for (const QUrl& url : Event->mimeData()->urls())
    if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
  Event->acceptProposedAction();
  WMDropFiles(names);
}

bool TPlayList::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == PlayListBox && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
    btnCutClick();
    return true;
  }
  if (Watched == JCurrentPlayListName && Event->type() == QEvent::MouseMove)
    JCurrentPlayListName->setToolTip(JCurrentPlayListName->text());
  return QWidget::eventFilter(Watched, Event);
}
