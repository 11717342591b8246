// The playlist window's controls, placed and dressed as the window is stored.
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>
#include <array>

#include "app/CentreOnScreen.h"
#include "app/DefaultMessages.h"
#include "app/PlayList.h"
#include "app/Tooltips.h"
#include "app/settings/SongFont.h"
#include "skin/SkinArtwork.h"

namespace {

// Skin tile indices: the form's face, every panel made by Panel, and the repeat button's starting
// picture.
constexpr int kFaceTile = 1;
constexpr int kPanelTile = 18;
constexpr int kRepeatOff = 0;

// Rows of a fixed height, with the song's length (kRowLengthRole) at the right edge and the
// caption cut short before it.
class TPlayListRow : public QStyledItemDelegate {
 public:
  // FHeight fixes every row's height; the width still comes from the base delegate.
  TPlayListRow(int Height, QObject* Parent) : QStyledItemDelegate(Parent), FHeight(Height) {}
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), FHeight);
  }
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const QString Length = Index.data(kRowLengthRole).toString();
    QStyleOptionViewItem Caption = Option;
    // Eight pixels beyond the length's text width are kept free. For example, a length 30 pixels
    // wide cuts the caption 38 pixels short of the row's right edge. An empty length takes no
    // room.
    const int LengthWidth = Length.isEmpty() ? 0 : Option.fontMetrics.horizontalAdvance(Length) + 8;
    Caption.rect.setRight(Option.rect.right() - LengthWidth);
    // The whole row, length area included, is filled first, so the selection highlight spans the
    // full width and not only the clipped caption rectangle.
    Painter->fillRect(Option.rect, Option.state & QStyle::State_Selected ? Option.palette.highlight()
                                                                          : Option.palette.base());
    QStyledItemDelegate::paint(Painter, Caption, Index);
    if (Length.isEmpty()) return;
    Painter->save();
    // On selected rows the length uses the highlighted-text colour, so it stays readable against
    // the highlight.
    Painter->setPen(Option.palette.color(Option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                : QPalette::Text));
    Painter->drawText(Option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, Length);
    Painter->restore();
  }

 private:
  int FHeight;
};

void GreenOnBlack(QWidget* Control) {
  QPalette palette = Control->palette();
  // Both roles are set because item views and text edits paint with Base, while plain widgets
  // paint with Window.
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window}) palette.setColor(role, Qt::black);
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText}) palette.setColor(role, Qt::green);
  Control->setPalette(palette);
  // Without auto-fill a plain QWidget does not paint its Window colour, so the black background
  // would not show.
  Control->setAutoFillBackground(true);
}

// Makes a panel filled with the shared panel tile at the given bounds and owned by Parent.
TMMPanelFill* Panel(QWidget* Parent, TMMBitmapList* List, QRect Bounds) {
  auto* panel = new TMMPanelFill(Parent);
  panel->SetBitmapList(List);
  panel->SetBitmapIndex(kPanelTile);
  panel->SetBounds(Bounds.x(), Bounds.y(), Bounds.width(), Bounds.height());
  return panel;
}

TMMBitmapButton* Button(QWidget* Parent, TMMBitmapList* List, int Bitmap, QRect Bounds, const char* TooltipKey) {
  auto* button = new TMMBitmapButton(Parent);
  button->SetBitmapList(List);
  button->SetBitmapIndex(Bitmap);
  button->SetBounds(Bounds.x(), Bounds.y(), Bounds.width(), Bounds.height());
  // With a null key the caller sets any tooltip itself, as is done for btnUndo.
  if (TooltipKey != nullptr) button->setToolTip(QString::fromStdString(DefaultTooltip(TooltipKey)));
  return button;
}

// Only WindowText changes; the label keeps its transparent background, so the panel tile shows
// behind the green text.
void GreenText(QLabel* Label) {
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, Qt::green);
  Label->setPalette(palette);
}

// Green text on the panel, as the list's name; the panels are too low for the bitmap font's
// labels to be read, and the player's bitmap font is not the playlist window's.
QLabel* TimeLabel(QWidget* Parent, int Left, int Width, const char* Caption) {
  auto* label = new QLabel(Caption, Parent);
  // Labels are 14 pixels high to match the 14-pixel time panels.
  label->setGeometry(Left, 0, Width, 14);
  QFont font = label->font();
  font.setPixelSize(10);
  label->setFont(font);
  GreenText(label);
  return label;
}

}  // namespace

// Positions are fixed pixel rectangles inside the fixed 389 by 389 window, so moving a control
// means checking its neighbours by hand.
void TPlayList::CreateControls() {
  setWindowTitle("Playlist");
  setFixedSize(389, 389);
  CentreOnScreen(*this);
  MMBitmapList1.LoadFromBytes(PlaylistSkinStream());
  auto* face = new TMMFormFill(this);
  face->SetBitmapList(&MMBitmapList1);
  face->SetBitmapIndex(kFaceTile);

  ImagePanel = new QWidget(this);
  ImagePanel->setGeometry(5, 8, 145, 145);
  GreenOnBlack(ImagePanel);
  SongImage = new QLabel(ImagePanel);
  // One pixel smaller than its 145-pixel panel, which leaves a black strip on the right and bottom
  // edges around the scaled picture.
  SongImage->setGeometry(0, 0, 144, 144);
  SongImage->setScaledContents(true);
  SongImage->setAlignment(Qt::AlignCenter);
  SongTitle = new QLabel(this);
  SongTitle->move(160, 8);
  SongTitle->resize(225, 14);

  PageControl = new QTabWidget(this);
  PageControl->setGeometry(160, 24, 225, 129);
  Lyrics = new QPlainTextEdit;
  Comment = new QPlainTextEdit;
  for (QPlainTextEdit* memo : {Lyrics, Comment}) {
    memo->setReadOnly(true);
    GreenOnBlack(memo);
  }
  PageControl->addTab(Lyrics, "Lyrics");
  PageControl->addTab(Comment, "Comment");
  // The Comment page is shown first, even though Lyrics is the first tab.
  PageControl->setCurrentWidget(Comment);

  CreateFilePanel();
  Detail = new QPushButton("File &Info", this);
  Detail->setGeometry(312, 158, 73, 25);

  PlayListBox = new QListWidget(this);
  PlayListBox->setGeometry(5, 192, 380, 135);
  // Extended selection lets Shift and Ctrl pick several rows at once.
  PlayListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Uniform sizes match the delegate's fixed 18-pixel rows and let the list skip measuring each
  // row.
  PlayListBox->setUniformItemSizes(true);
  PlayListBox->setItemDelegate(new TPlayListRow(18, PlayListBox));
  GreenOnBlack(PlayListBox);

  Panel2 = Panel(this, &MMBitmapList1, QRect(5, 332, 380, 20));
  PlayListLabel = new QLabel("Play List :", Panel2);
  PlayListLabel->setGeometry(6, 2, 60, 16);
  JCurrentPlayListName = new QLabel(Panel2);
  JCurrentPlayListName->setGeometry(70, 2, 304, 16);
  JCurrentPlayListName->setMouseTracking(true);
  for (QLabel* label : {PlayListLabel, JCurrentPlayListName}) GreenText(label);

  CreateEditPanel();
  btnUp = Button(this, &MMBitmapList1, 16, QRect(360, 356, 22, 10), nullptr);
  btnDown = Button(this, &MMBitmapList1, 15, QRect(360, 369, 22, 10), nullptr);
  // Stored below the visible client area, where no one can reach it.
  btnUndo = Button(this, &MMBitmapList1, 2, QRect(114, 491, 25, 25), nullptr);
  btnUndo->setToolTip("Undo previous action");
  CreateTimePanels();
  CreateDialogs();
}

void TPlayList::CreateFilePanel() {
  FilePanel = Panel(this, &MMBitmapList1, QRect(5, 156, 268, 33));
  // File buttons are 25 pixels square, placed 4 pixels down in the panel and roughly 32 pixels
  // apart.
  const auto at = [](int Left) { return QRect(Left, 4, 25, 25); };
  btnNew = Button(FilePanel, &MMBitmapList1, 9, at(9), "new");
  btnOpen = Button(FilePanel, &MMBitmapList1, 10, at(41), "open");
  btnSave = Button(FilePanel, &MMBitmapList1, 7, at(72), "save");
  btnSaveAs = Button(FilePanel, &MMBitmapList1, 14, at(104), "saveas");
  btnNameOrder = Button(FilePanel, &MMBitmapList1, 13, at(136), "nameOrder");
  btnRandomOrder = Button(FilePanel, &MMBitmapList1, 11, at(168), "randomOrder");
  btnReverseOrder = Button(FilePanel, &MMBitmapList1, 12, at(200), "reverseOrder");
  btnLength = Button(FilePanel, &MMBitmapList1, 8, at(232), "lengthOrder");
}

void TPlayList::CreateEditPanel() {
  EditPanel = Panel(this, &MMBitmapList1, QRect(5, 354, 177, 33));
  const auto at = [](int Left, int Width) { return QRect(Left, 4, Width, 25); };
  // The repeat button is 48 pixels wide, nearly twice the width of the others.
  btnRepeat = Button(EditPanel, &MMBitmapList1, kRepeatOff, at(8, 48), "repeat");
  btnAdd = Button(EditPanel, &MMBitmapList1, 6, at(63, 25), "add");
  btnCut = Button(EditPanel, &MMBitmapList1, 3, at(90, 25), "cut");
  btnCopy = Button(EditPanel, &MMBitmapList1, 5, at(117, 25), "copy");
  btnPaste = Button(EditPanel, &MMBitmapList1, 4, at(144, 25), "paste");
}

void TPlayList::CreateTimePanels() {
  // In the free place right of the edit panel, so that users see them.
  SelectedTimePanel = Panel(this, &MMBitmapList1, QRect(186, 356, 168, 14));
  TimeLabel(SelectedTimePanel, 4, 84, "Selected Time:");
  // Only the value labels are kept for later updates; the caption labels are not stored.
  SelectedTime = TimeLabel(SelectedTimePanel, 90, 74, "0:00");
  SelectedTimePanel->setToolTip("Selected song duration");
  TotalTimePanel = Panel(this, &MMBitmapList1, QRect(186, 372, 168, 14));
  TimeLabel(TotalTimePanel, 4, 84, "Total Time:");
  TotalTime = TimeLabel(TotalTimePanel, 90, 74, "0:00");
  TotalTimePanel->setToolTip("Whole play list duration");
}

void TPlayList::CreateDialogs() {
  OpenDialog.Kind = fdOpen;
  // Each filter is a description followed by its patterns, with bars between them. One pattern
  // field may hold several patterns separated by semicolons, and ? matches any single character,
  // as in *.m?u.
  OpenDialog.Filter = "Tarq Playlist|*.pl|Winamp Playlist|*.m?u|Other play lists|*.m3u8;*.pls;*.xspf;*.cue";
  OpenDialog.DefaultExt = "pl";
  SaveDialog.Kind = fdSave;
  // Saving offers only the .pl pattern, whatever kind of list was opened.
  SaveDialog.Filter = "Tarq Playlist|*.pl";
  SaveDialog.DefaultExt = "pl";
  AddFileDialog.Kind = fdOpen;
  AddFileDialog.Title = "Add Songs";
  AddFileDialog.Filter =
      "Music files|*.mp?;*.wav;*.cda;*.flac;*.ogg;*.oga;*.opus;*.spx;*.m4a;*.m4b;"
      "*.mp4;*.aac;*.alac;*.aif;*.aiff;*.aifc;*.wv;*.ape;*.wma;*.asf|Mp3, Wav, and CDA files|*.mp?;*.wav;*.cda";
  AddFileDialog.MultiSelect = true;
}

void TPlayList::FormCreate() {
  // The table of contents is read before the drive letter and device number are copied, so the
  // cached values reflect the reader's current drive.
  FCDReader->ReadTOC();
  FCDDriveLetter = FCDReader->DriveLetter();
  FCDDeviceID = FCDReader->DeviceID();
  // From here on, names dropped on the window reach dragEnterEvent and dropEvent.
  setAcceptDrops(true);
  // The keys match the ones Button used, each now paired with its control.
  LoadTooltips({{"new", btnNew}, {"open", btnOpen}, {"save", btnSave}, {"saveas", btnSaveAs},
                {"nameOrder", btnNameOrder}, {"randomOrder", btnRandomOrder}, {"reverseOrder", btnReverseOrder},
                {"lengthOrder", btnLength}, {"repeat", btnRepeat}, {"add", btnAdd}, {"copy", btnCopy},
                {"cut", btnCut}, {"paste", btnPaste}});
  // Without a font from the player's dialog, the controls keep the font they were made with.
  if (const QFont* Font = FPlayer.DialogFont()) ApplyFonts(*Font);
}

void TPlayList::ApplyFonts(const QFont& Font) {
  // The two labels are meant to take the font's height rather than its size; one fixes the other,
  // so they end up the same as the memos and the list.
  const std::array<QWidget*, 5> Controls{Comment, Lyrics, PlayListBox, SongTitle, JCurrentPlayListName};
  for (QWidget* Control : Controls) ApplySongFont(*Control, Font);
}
