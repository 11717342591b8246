/*
 * The playlist window keeps its list of files, CD tracks and cue sheet tracks in FModel, shows it
 * row for row in PlayListBox, hands items to the player one at a time, and edits, orders, opens
 * and saves the list. Commands that can throw run through Guarded, which shows a std::exception's
 * text and returns false. Most changes to the model end in RefreshListBox, which rebuilds the
 * rows; a zero-interval timer then fills in titles and lengths a batch at a time. CD items point
 * the reader at a drive by counting device IDs from a known drive letter. Keys and window drags
 * are shared with the player through IPlayListPlayer.
 */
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
#include "app/PlayerKeys.h"
#include "app/tags/SongTagFields.h"
#include "control/MediaKind.h"
#include "control/TimeText.h"
#include "playlist/PlayListFile.h"
#include "control/SongLength.h"

namespace {

// These are btnRepeat's bitmap indices, and the bitmap is also the repeat state that
// btnRepeatClick reads, so a button showing any other index ignores clicks.
constexpr int kRepeatOff = 0;
constexpr int kRepeatOn = 17;

// The reader of a machine without a CD drive.
class TNoCDDrive : public IPlayListCDReader {
 public:
  // This text is not one character long, so IsDriveLetter rejects it and SelectDrive gives up with
  // no drive selected.
  std::string DriveLetter() const override { return "Invalid DeviceID"; }
  int DeviceID() const override { return FDeviceID; }
  void SetDeviceID(int Value) override { FDeviceID = Value; }
  // With no table of contents and no tracks, ItemLength returns no length for every CD item.
  bool ReadTOC() override { return false; }
  int TrackCount() const override { return 0; }
  uint32_t TrackLength(int) const override { return 0; }

 private:
  int FDeviceID = 0;
};

// Shows the wait cursor for the object's lifetime and restores it at scope exit, even when an
// exception leaves the scope.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A selected drive is kept as a one-character string, so an empty string or any longer text means
// no drive is selected.
bool IsDriveLetter(const std::string& Text) { return Text.size() == 1; }

}  // namespace

// A null CDReader is replaced by TNoCDDrive, so FCDReader is never null afterwards.
TPlayList::TPlayList(IPlayListPlayer& Player, IPlayListDetail& Detail, std::unique_ptr<IPlayListCDReader> CDReader,
                     QWidget* Parent)
    : QWidget(Parent, Qt::Window),
      FPlayer(Player),
      FDetail(Detail),
      FCDReader(CDReader ? std::move(CDReader) : std::make_unique<TNoCDDrive>()),
      FSongLength(SongLengthMs),
      FReadTags(ReadSongTagFields),
      FClock(CalendarSeconds) {
  // These hooks call into PlayListBox, which only CreateControls below creates.
  FModel.OnSelectRow = [this](int Row, bool Selected) { SelectRow(Row, Selected); };
  // With interval 0 the timer fires whenever the event loop is idle, so ReadSomeDetails runs pass
  // after pass between other events until it is stopped.
  FDetailsTimer.setInterval(0);
  QObject::connect(&FDetailsTimer, &QTimer::timeout, this, [this] { ReadSomeDetails(); });
  FModel.FocusedRow = [this] { return FocusedRow(); };
  // This is the reporter Guarded sends every caught exception's text to.
  FReportError = [this](const std::string& Text) {
    QMessageBox::critical(this, "Tarq Player", QString::fromStdString(Text));
  };
  // Controls must exist before ConnectHandlers wires them, and FormCreate runs last.
  CreateControls();
  ConnectHandlers();
  FormCreate();
}

TPlayList::~TPlayList() = default;

void TPlayList::ConnectHandlers() {
  // Binds a bitmap button's OnClick to a member handler and ignores the sender argument.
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
  QObject::connect(PlayListBox, &QListWidget::itemSelectionChanged, this, [this] { ShowTimes(); });
  // Key presses in the list box reach ListBoxKey through eventFilter, and mouse moves over the
  // name label refresh its tooltip there.
  PlayListBox->installEventFilter(this);
  JCurrentPlayListName->installEventFilter(this);
}

// ---- Commands and their safety net ------------------------------------------------------------

bool TPlayList::Guarded(const std::function<void()>& Command) {
  // Only std::exception is caught. A false result tells callers such as LoadModel and OpenPlayList
  // that the command failed.
  try {
    Command();
    return true;
  } catch (const std::exception& Error) {
    FReportError(Error.what());
    return false;
  }
}

bool TPlayList::RunDialog(TFileDialog& Dialog) {
  // A runner set from outside replaces the Qt dialog. Callers go on only when this returns true.
  return FDialogRunner ? FDialogRunner(Dialog) : RunQtFileDialog(this, Dialog);
}

void TPlayList::ReplaceModel(std::vector<std::string> Items) {
  FModel.Replace(std::move(Items));
  RefreshListBox();
}

void TPlayList::LabelUntitledWhenUnnamed() {
  // An empty save name means the list has no file of the player's own format yet, so the label
  // shows "Untitled".
  if (SaveDialog.FileName.empty()) SetPlayListName("Untitled");
}

void TPlayList::SaveUndoSnapshot() { FModel.SaveUndoSnapshot(); }

// ---- Rows ---------------------------------------------------------------------------------------

int TPlayList::FocusedRow() const { return PlayListBox->currentRow(); }

void TPlayList::SelectRow(int Row, bool Selected) {
  // item() returns null for a row out of range, so such a row is ignored.
  if (QListWidgetItem* item = PlayListBox->item(Row)) item->setSelected(Selected);
}

QString TPlayList::RowText(int Row, const std::string& Item) {
  // Callers pass numbers that count from 1: RefreshListBox's third item gets "3. " and its
  // caption.
  if (!IsCDItemText(Item)) return QString::number(Row) + ". " + QString::fromStdString(RowCaption(Item, FDetails.Find(Item)));
  const char drive = CDItemDrive(Item);
  // Drawing a CD row can switch the reader to that row's drive, just as ItemLength does.
  if (!IsDriveLetter(FCDDriveLetter) || FCDDriveLetter[0] != drive) SelectDrive(drive);
  // For example, row 2 on drive E whose CDItemTrackNumber is 7 reads "2. Track 7 (E:\) ".
  return QString("%1. Track %2 (%3:\\) ").arg(Row).arg(CDItemTrackNumber(Item)).arg(QChar(drive));
}

void TPlayList::RefreshListBox() {
  QStringList rows;
  rows.reserve(ItemCount());
  for (int i = 0; i < ItemCount(); ++i) rows << RowText(i + 1, Items()[i]);
  // Updates are off while the rows are rebuilt, so the box repaints once, after ShowRowDetails has
  // put in the details already known.
  PlayListBox->setUpdatesEnabled(false);
  PlayListBox->clear();
  PlayListBox->addItems(rows);
  ShowRowDetails();
  PlayListBox->setUpdatesEnabled(true);
  ShowTimes();
  // Background reading starts only when items still lack details and the timer is not already
  // running; calling start on an active timer would restart it.
  if (FDetails.Pending() && !FDetailsTimer.isActive()) FDetailsTimer.start();
}

// Tags for files, TITLE and PERFORMER for cue sheet tracks; CD tracks only their length.
TItemDetails TPlayList::ReadItemDetails(const std::string& Item) {
  // CD tracks get an empty title and artist, and their length is empty when the drive or track
  // cannot be read.
  if (IsCDItemText(Item)) return {"", "", ItemLength(Item)};
  if (std::optional<TItemDetails> Cue = ReadCueItemDetails(Item)) return *Cue;
  TItemDetails Details;
  if (FReadTags) {
    TSongTags Tags;
    // Title and artist are taken only when the reader succeeds and finds a title. The length is
    // read in either case.
    if (FReadTags(Item, Tags) && Tags.HasTitle) {
      Details.Title = Tags.Title;
      Details.Artist = Tags.Artist;
    }
  }
  Details.LengthMs = FSongLength(Item);
  return Details;
}

// A handful per pass keeps the window answering while a long list fills in.
void TPlayList::ReadSomeDetails() {
  constexpr int kPerPass = 16;
  // Each pass reads up to 16 items. When ReadSome returns false the timer stops, and the rows and
  // totals are redrawn so captions appear as details arrive.
  if (!FDetails.ReadSome(kPerPass)) FDetailsTimer.stop();
  ShowRowDetails();
  ShowTimes();
}

void TPlayList::ShowRowDetails() {
  // Both counts bound the loop because the list box and the model are read separately.
  for (int i = 0; i < PlayListBox->count() && i < ItemCount(); ++i) {
    const std::string& Item = Items()[i];
    const TItemDetails* Details = FDetails.Find(Item);
    if (Details == nullptr) continue;
    QListWidgetItem* Row = PlayListBox->item(i);
    // CD rows keep the text RowText gave them; only their length column is updated.
    if (!IsCDItemText(Item)) {
      const QString Text = QString::number(i + 1) + ". " + QString::fromStdString(RowCaption(Item, Details));
      // Comparing first skips rows whose text has not changed, so each timer pass does not repaint
      // every row.
      if (Row->text() != Text) Row->setText(Text);
    }
    // An unknown length is stored in kRowLengthRole as an empty string.
    const QString Length = Details->LengthMs ? QString::fromStdString(PlayerTimeText(*Details->LengthMs)) : QString();
    if (Row->data(kRowLengthRole).toString() != Length) Row->setData(kRowLengthRole, Length);
  }
}

namespace {

// "+" when some length is not known (yet).
QString TotalText(const TTotalLength& Total) {
  return QString::fromStdString(PlayerTimeText(static_cast<int32_t>(Total.Ms))) + (Total.Complete ? "" : "+");
}

}  // namespace

void TPlayList::ShowTimes() {
  std::vector<std::string> Selected;
  // Selected rows beyond the model's end are skipped.
  for (int Row : SelectedRows())
    if (Row < ItemCount()) Selected.push_back(Items()[Row]);
  SelectedTime->setText(TotalText(FDetails.Total(Selected)));
  TotalTime->setText(TotalText(FDetails.Total(Items())));
}

void TPlayList::ExchangeRows(int From, int To) {
  // The two rows are swapped in the model and their texts in the list box, without a full refresh.
  // Both rows must exist; btnUpClick and btnDownClick check the range first.
  FModel.Exchange(From, To);
  QListWidgetItem* from = PlayListBox->item(From);
  QListWidgetItem* to = PlayListBox->item(To);
  const QString text = from->text();
  from->setText(to->text());
  to->setText(text);
  // The selection moves with the item.
  SelectRow(To, true);
  SelectRow(From, false);
  // The focus goes with the row, so pressing again moves the same item further.
  PlayListBox->selectionModel()->setCurrentIndex(PlayListBox->model()->index(To, 0), QItemSelectionModel::NoUpdate);
  PlayListBox->viewport()->update();
}

// ---- Hand-out to the player ---------------------------------------------------------------------

void TPlayList::GetNextItem(std::string& Name, int& Index, bool& FileMode) {
  // The model fills Drive only for a CD item (FileMode false), and the player is then told which
  // drive to play from.
  char Drive = 0;
  FModel.GetNextItem(Name, Index, FileMode, Drive);
  if (!FileMode) FPlayer.SetCDDrive(Drive);
}

void TPlayList::GetPreviousItem(std::string& Name, int& Index, bool& FileMode) {
  char Drive = 0;
  FModel.GetPreviousItem(Name, Index, FileMode, Drive);
  if (!FileMode) FPlayer.SetCDDrive(Drive);
}

void TPlayList::SyncCursorToFocus() {
  // With no focused row playback starts at the top.
  const int row = std::max(FocusedRow(), 0);
  FModel.SetCursor(row);
  FPlayer.SetCurrentIndex(row);
}

// ---- Adding -------------------------------------------------------------------------------------

void TPlayList::btnAddClick() {
  if (RunDialog(AddFileDialog)) AddDialogFiles(false);
}

void TPlayList::AddDialogFiles(bool FromPlayer) {
  // The whole add is one undo step, so the snapshot comes before the first name is added. Names
  // from the player's open dialog leave the list's label as it is.
  Guarded([&] {
    SaveUndoSnapshot();
    for (const std::string& name : FromPlayer ? FPlayer.OpenDialogFiles() : AddFileDialog.Files) FModel.AddSongs(name);
    RefreshListBox();
    if (!FromPlayer) LabelUntitledWhenUnnamed();
  });
}

void TPlayList::AddCommandLineFile() {
  // This runs outside Guarded, so anything AddSongs throws reaches the caller, and no undo
  // snapshot is taken.
  FModel.AddSongs(FPlayer.CommandLineText());
  FModel.MarkModified();
  RefreshListBox();
  LabelUntitledWhenUnnamed();
}

void TPlayList::AddDroppedFiles(int Count, bool FromPlaylistWindow) {
  Guarded([&] {
    SaveUndoSnapshot();
    const std::vector<std::string> names = FromPlaylistWindow ? FDropList : FPlayer.DroppedNames();
    // Count is clipped to the names available: a Count of 5 with 3 names adds 3.
    const int count = std::min(Count, static_cast<int>(names.size()));
    for (int i = 0; i < count; ++i) {
      // A playlist file that is not a folder is opened through OpenPlayList(false), which stops
      // playback and replaces the whole list. Names after it are then added to the newly opened
      // list.
      if (GetMediaKind(names[i]) == mkPlayList && !IsFolder(names[i])) {
        OpenDialog.FileName = names[i];
        OpenPlayList(false);
      } else {
        FModel.AddSongs(names[i]);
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
  // The wait cursor stays for the whole add, including any list files it opens.
  TWaitCursor wait;
  if (!FDropList.empty()) AddDroppedFiles(static_cast<int>(FDropList.size()), true);
}

// ---- Editing ------------------------------------------------------------------------------------

std::vector<int> TPlayList::SelectedRows() const {
  std::vector<int> rows;
  // Qt returns selectedIndexes in no guaranteed order, so callers must not rely on the rows being
  // sorted.
  for (const QModelIndex& index : PlayListBox->selectionModel()->selectedIndexes()) rows.push_back(index.row());
  return rows;
}

void TPlayList::btnCutClick() {
  Guarded([&] {
    // The list box is redrawn only when Cut reports a change.
    if (FModel.Cut(SelectedRows())) RefreshListBox();
    // Once the list is empty, the label shows the save name (empty if the list was never saved)
    // and the player shows an empty-list message.
    if (PlayListBox->count() == 0) {
      SetPlayListName(SaveDialog.FileName);
      FPlayer.SetSongLabel("Empty Play List!");
    }
  });
}

void TPlayList::btnCopyClick() { FModel.Copy(SelectedRows()); }

void TPlayList::btnPasteClick() {
  // An empty clipboard does nothing. Otherwise the paste goes at FocusedRow, which is -1 when no
  // row has focus.
  if (ClipBoard().empty()) return;
  Guarded([&] {
    FModel.Paste(FocusedRow());
    RefreshListBox();
  });
}

void TPlayList::btnUndoClick() {
  Guarded([&] {
    // With nothing to undo, neither the model nor the list box changes.
    if (!FModel.CanUndo()) return;
    FModel.Undo();
    RefreshListBox();
  });
}

void TPlayList::btnUpClick() {
  const int f = FocusedRow();
  // Row 0 is already at the top, and -1 means no row has focus.
  if (f <= 0) return;
  ExchangeRows(f, f - 1);
}

void TPlayList::btnDownClick() {
  const int f = FocusedRow();
  // With 4 rows only rows 0 to 2 can move down; row 3 is last.
  if (PlayListBox->count() == 0 || f < 0 || f >= PlayListBox->count() - 1) return;
  ExchangeRows(f, f + 1);
}

void TPlayList::btnRepeatClick() {
  if (btnRepeat->BitmapIndex() == kRepeatOff) {
    FModel.SetRepeat(true);
    btnRepeat->SetBitmapIndex(kRepeatOn);
  } else if (btnRepeat->BitmapIndex() == kRepeatOn) {
    FModel.SetRepeat(false);
    btnRepeat->SetBitmapIndex(kRepeatOff);
  }
}

// ---- Orders -------------------------------------------------------------------------------------

void TPlayList::btnRandomOrderClick() {
  TWaitCursor wait;
  // The model gets the clock function, CalendarSeconds by default, for its shuffle.
  FModel.Shuffle(FClock);
  RefreshListBox();
}

void TPlayList::btnReverseOrderClick() {
  TWaitCursor wait;
  FModel.Reverse();
  RefreshListBox();
}

void TPlayList::btnNameOrderClick() {
  TWaitCursor wait;
  FModel.SortByName();
  RefreshListBox();
}

void TPlayList::btnLengthClick() {
  TWaitCursor wait;
  // ItemLength is called for each item, so sorting a list with CD tracks can switch drives and
  // read their tables of contents.
  FModel.SortByLength([this](const std::string& Item) { return ItemLength(Item); });
  RefreshListBox();
}

std::optional<int64_t> TPlayList::ItemLength(const std::string& Item) {
  if (!IsCDItemText(Item)) return FSongLength(Item);
  const char drive = CDItemDrive(Item);
  if (!IsDriveLetter(FCDDriveLetter) || FCDDriveLetter[0] != drive) SelectDrive(drive);
  const int track = CDItemTrackIndex(Item);
  // The letter is checked again because SelectDrive leaves it unset when there is no drive. A
  // track outside the table of contents also gives no length: with 10 tracks, index 10 returns
  // nullopt.
  if (!IsDriveLetter(FCDDriveLetter) || FCDDriveLetter[0] != drive || track < 0 || track >= FCDReader->TrackCount())
    return std::nullopt;
  return CDTrackLengthMs(FCDReader->TrackLength(track));
}

// ---- Whole lists --------------------------------------------------------------------------------

void TPlayList::ClearList() {
  // This does not refresh; callers follow it with ReplaceModel.
  PlayListBox->clear();
  FModel.Clear();
  OpenDialog.FileName.clear();
  SaveDialog.FileName.clear();
}

void TPlayList::btnNewClick() {
  // StopClick may change the StopExpected flag, so the flag is saved first and restored
  // afterwards.
  const bool stopExpected = FPlayer.StopExpected();
  FPlayer.StopClick();
  FPlayer.SetStopExpected(stopExpected);
  // The cursor stays where it was.
  PlayListBox->clear();
  FModel.Replace({});
  FModel.ForgetUndo();
  OpenDialog.FileName.clear();
  SaveDialog.FileName.clear();
}

bool TPlayList::LoadModel(const std::string& FileName) {
  // If reading throws, ReplaceModel is never reached and the old list stays in place.
  return Guarded([&] { ReplaceModel(ReadAnyPlayList(FileName)); });
}

bool TPlayList::OpenPlayList(bool FromCommandLine) {
  return Guarded([&] {
    const std::string name = FromCommandLine ? FPlayer.CommandLineText() : OpenDialog.FileName;
    // Read first: a list that cannot be read leaves playback and the old list alone.
    std::vector<std::string> items = ReadAnyPlayList(name);
    if (!FromCommandLine) {
      // Only a list opened from this window stops playback and clears the old list first; a list
      // from the command line just replaces the model.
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
    FModel.ForgetUndo();
  });
}

void TPlayList::btnOpenClick() {
  // Only a dialog that is accepted and a list that is read successfully go on. The player's play
  // request is then cleared before NextClick.
  if (!RunDialog(OpenDialog) || !OpenPlayList(false)) return;
  FPlayer.SetPlayRequested(false);
  FPlayer.NextClick();
}

void TPlayList::btnSaveClick() {
  Guarded([&] {
    // "Untitled" counts as never saved, so the dialog is shown with it as the proposed name. If
    // the dialog is cancelled, nothing is written and the name stays "Untitled".
    if (SaveDialog.FileName.empty() || SaveDialog.FileName == "Untitled") {
      SaveDialog.FileName = "Untitled";
      if (!RunDialog(SaveDialog)) return;
    }
    FModel.WriteTo(SaveDialog.FileName);
    SetPlayListName(SaveDialog.FileName);
  });
}

void TPlayList::btnSaveAsClick() {
  Guarded([&] {
    // The label is set even when the dialog is cancelled and nothing is written.
    if (SaveDialog.FileName.empty()) SaveDialog.FileName = "Untitled.pl";
    if (RunDialog(SaveDialog)) FModel.WriteTo(SaveDialog.FileName);
    SetPlayListName(SaveDialog.FileName);
  });
}

void TPlayList::SetPlayListName(const std::string& Name) {
  JCurrentPlayListName->setText(QString::fromStdString(Name));
}

// ---- CD items -----------------------------------------------------------------------------------

void TPlayList::SelectDrive(char Letter) {
  // Device IDs are counted from a known drive. With the reader on D at ID 1, the letter F gives ID
  // 1 + ('F' - 'D') = 3, which assumes letters and IDs run in the same order.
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
  // The letter is read back from the reader, so callers compare it with the letter they asked for
  // to see whether the switch worked.
  FCDDriveLetter = FCDReader->DriveLetter();
  FCDDeviceID = FCDReader->DeviceID();
  FCDReader->ReadTOC();
}

bool TPlayList::IsCDItem(int Index) const {
  // An index out of range gives false here, '\0' from GetItemDrive and -1 from GetItemTrack.
  return Index >= 0 && Index < ItemCount() && IsCDItemText(Items()[Index]);
}

char TPlayList::GetItemDrive(int Index) const {
  return Index >= 0 && Index < ItemCount() ? CDItemDrive(Items()[Index]) : '\0';
}

int TPlayList::GetItemTrack(int Index) const {
  return Index >= 0 && Index < ItemCount() ? CDItemTrackIndex(Items()[Index]) : -1;
}

// ---- Window events ------------------------------------------------------------------------------

void TPlayList::PlayListBoxDblClick() {
  const int row = FocusedRow();
  // With no focused row, nothing plays.
  if (row < 0) return;
  // The cursor and the player's index are both set to the row before NextClick, as in
  // SyncCursorToFocus.
  FPlayer.SetPlayRequested(true);
  FModel.SetCursor(row);
  FPlayer.SetCurrentIndex(row);
  FPlayer.NextClick();
}

void TPlayList::DetailClick() {
  const int row = FocusedRow();
  if (FPlayer.PlayRequested()) {
    // The player's index is compared with row + 1: focused row 2 counts as current when
    // CurrentIndex is 3.
    const bool current = FPlayer.CurrentIndex() == row + 1;
    FDetail.SetIsCurrent(current);
    FDetail.SetRow(current ? row : -1);
  }
  // A row of -1 or past the end leaves the detail window unshown.
  if (row < 0 || row >= ItemCount()) return;
  FDetail.SetFileName(Items()[row]);
  FDetail.ShowDetail();
}

// Delete cuts, Enter plays the focused row, Ctrl+Z and Ctrl+Y undo and redo; the player's own
// keys work here too, except those the list moves its rows with.
bool TPlayList::ListBoxKey(const QKeyEvent& Key) {
  const bool Control = (Key.modifiers() & Qt::ControlModifier) != 0;
  switch (Key.key()) {
    case Qt::Key_Delete: btnCutClick(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: PlayListBoxDblClick(); return true;
    case Qt::Key_Z:
      // Without Ctrl, Z and Y fall through to the player's keys.
      if (!Control) break;
      UndoStepClick();
      return true;
    case Qt::Key_Y:
      if (!Control) break;
      RedoClick();
      return true;
    default: break;
  }
  const bool ModifierAlone = Key.key() == Qt::Key_Control || Key.key() == Qt::Key_Shift ||
                             Key.key() == Qt::Key_Alt || Key.key() == Qt::Key_Meta;
  // True means the key was handled and the event goes no further. A modifier pressed alone and the
  // list's navigation keys are left to the list box.
  return !ModifierAlone && !IsListNavigationKey(Key.key()) && FPlayer.PlayerKey(Key.key(), Key.modifiers());
}

void TPlayList::keyPressEvent(QKeyEvent* Event) {
  // Unhandled keys go to QWidget's default handling.
  if (!ListBoxKey(*Event)) QWidget::keyPressEvent(Event);
}

void TPlayList::UndoStepClick() {
  Guarded([&] {
    FModel.UndoStep();
    RefreshListBox();
  });
}

void TPlayList::RedoClick() {
  Guarded([&] {
    FModel.RedoStep();
    RefreshListBox();
  });
}

void TPlayList::closeEvent(QCloseEvent* Event) {
  // The player is told before the window closes.
  FPlayer.PlayListWindowClosed();
  QWidget::closeEvent(Event);
}

void TPlayList::mousePressEvent(QMouseEvent* Event) {
  // Both windows move with the player's TDragState, so a drag is tracked in one shared state.
  DragMouseDown(FPlayer.DragState(), Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TPlayList::mouseMoveEvent(QMouseEvent* Event) {
  DragMouseMove(FPlayer.DragState(), *this, Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TPlayList::mouseReleaseEvent(QMouseEvent*) { DragMouseUp(FPlayer.DragState()); }

void TPlayList::dragEnterEvent(QDragEnterEvent* Event) {
  // Only drags that carry URLs are accepted; dropEvent then keeps only local files.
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
  // A handled key stops at the filter, so the list box never sees it.
  if (Watched == PlayListBox && Event->type() == QEvent::KeyPress && ListBoxKey(*static_cast<QKeyEvent*>(Event)))
    return true;
  if (Watched == JCurrentPlayListName && Event->type() == QEvent::MouseMove)
    JCurrentPlayListName->setToolTip(JCurrentPlayListName->text());
  return QWidget::eventFilter(Watched, Event);
}
