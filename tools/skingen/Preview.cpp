/*
 * Builds images for people to inspect: a contact sheet of every bitmap in a list, a
 * nearest-neighbour enlarger, and mock-ups of the player and playlist windows. Each mock-up places
 * real skinned controls from a bitmap list on an unshown QWidget and grabs the result as a QImage.
 * A small fake spectrum widget fills the area a live display would paint. The helpers Make,
 * Button, Label and Slider create every bitmap control with this widget as its Qt parent, so
 * deleting the window deletes them too. The list passed in must outlive those controls, because
 * each one keeps a pointer to it.
 */
#include "Preview.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>

#include "skin/BitmapButton.h"
#include "skin/BitmapLabel.h"
#include "skin/BitmapList.h"
#include "skin/BitmapSlider.h"
#include "skin/PanelFill.h"

namespace art {

namespace {

// Stands in for the spectrum display, which draws its own picture at run time.
class TFakeSpectrum : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Draws dotted columns two pixels apart whose height decays from left to right and ripples with
  // a sine. For example, at x = 0 with height 69, T is 0 and the sine is 0, so H = 69 * (0.15 +
  // 0.7 * 0.6) = 39. Dots above 60% of the height are yellow and the rest green. In that first
  // column the top dot sits at Level 39/69, about 0.57, so the whole column is green.
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    P.fillRect(rect(), Qt::black);
    for (int x = 0; x < width(); x += 2) {
      const double T = x / static_cast<double>(width());
      const int H = static_cast<int>(height() * (0.15 + 0.7 * std::exp(-3 * T) * (0.6 + 0.4 * std::sin(x * 0.9))));
      // Walks up from the bottom row in steps of two and stops H pixels above the bottom.
      for (int y = height() - 1; y >= height() - H; y -= 2) {
        const double Level = (height() - y) / static_cast<double>(height());
        P.fillRect(x, y, 1, 1, Level > 0.6 ? QColor(255, 230, 0) : QColor(0, 230, 60));
      }
    }
  }
};

// T must offer SetBitmapList, SetBitmapIndex and SetBounds. The widget keeps only the address of
// List, not a copy.
template <typename T>
T* Make(QWidget* Parent, TMMBitmapList& List, int Index, QRect Where) {
  auto* W = new T(Parent);
  W->SetBitmapList(&List);
  W->SetBitmapIndex(Index);
  W->SetBounds(Where.x(), Where.y(), Where.width(), Where.height());
  return W;
}

TMMBitmapButton* Button(QWidget* Parent, TMMBitmapList& List, int Index, QRect Where) {
  auto* B = Make<TMMBitmapButton>(Parent, List, Index, Where);
  B->SetButtonStyle(bsNone);
  return B;
}

// Every label draws from entry 0 of the list, the same entry main saves enlarged as
// player-font-x6.png. The 11 x 6 size is only a starting size.
TMMBitmapLabel* Label(QWidget* Parent, TMMBitmapList& List, QPoint At, const QString& Text) {
  auto* L = Make<TMMBitmapLabel>(Parent, List, 0, QRect(At, QSize(11, 6)));
  L->SetCaption(Text);
  return L;
}

TMMBitmapSlider* Slider(QWidget* Parent, TMMBitmapList& List, int Track, int Thumb, QRect Where, TMMOrientation O,
                        int Min, int Max, int Pos) {
  return CreateBitmapSlider(Parent, &List, Track, Thumb, Where, O, Min, Max, Pos);
}

}  // namespace

// FastTransformation gives nearest-neighbour scaling, so each source pixel becomes a sharp Scale x
// Scale block instead of a blur.
QImage Enlarge(const QImage& Image, int Scale) {
  return Image.scaled(Image.size() * Scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Lays the list out in rows of four cells, each 340 pixels wide. A first pass measures row heights
// and a second pass draws, so both passes must compute the per-bitmap scale the same way.
// Names.value(i) yields an empty caption when Names is shorter than the list. An empty list gives
// a sheet 1360 wide and only Gap (8) tall.
QImage ContactSheet(const TMMBitmapList& List, const QStringList& Names, int Scale) {
  const int Columns = 4, CellW = 340, Gap = 8;
  std::vector<int> RowHeights;
  for (int i = 0; i < List.Count(); i += Columns) {
    int H = 0;
    for (int j = i; j < std::min(i + Columns, List.Count()); ++j) {
      const TBitmap* B = List.Get(j);
      // Shrinks the scale when the enlarged bitmap would not fit in 332 pixels. For example, a
      // width of 100 at Scale 4 gives 400, so S = 332 / 100 = 3. A bitmap wider than 332 falls
      // back to S = 1 and overflows its cell.
      const int S = B->Width() * Scale > CellW - 8 ? std::max(1, (CellW - 8) / B->Width()) : Scale;
      H = std::max(H, B->Height() * S);
    }
    // 22 covers the caption line and the 18-pixel offset at which the image is drawn below the
    // row's top.
    RowHeights.push_back(H + 22 + Gap);
  }
  int Total = Gap;
  for (int H : RowHeights) Total += H;
  QImage Sheet(Columns * CellW, Total, QImage::Format_RGB32);
  Sheet.fill(QColor(96, 98, 104));
  QPainter P(&Sheet);
  P.setPen(Qt::white);
  int Y = Gap;
  for (int i = 0; i < List.Count(); ++i) {
    const TBitmap* B = List.Get(i);
    const int S = B->Width() * Scale > CellW - 8 ? std::max(1, (CellW - 8) / B->Width()) : Scale;
    const int X = (i % Columns) * CellW + 4;
    P.drawText(X, Y + 12,
               QString("%1  %2  %3 x %4  %5 bit").arg(i).arg(Names.value(i)).arg(B->Width()).arg(B->Height()).arg(B->BitCount()));
    P.drawImage(X, Y + 18, Enlarge(B->Image(), S));
    // Y moves down only after a row's fourth cell or the final entry, so all cells in a row share
    // the same top edge.
    if (i % Columns == Columns - 1 || i == List.Count() - 1) Y += RowHeights[i / Columns];
  }
  return Sheet;
}

// Window lives on the stack and owns every control created here. Paused swaps the bitmap indices
// of four buttons.
QImage PlayerMockup(TMMBitmapList& L, bool Paused) {
  QWidget Window;
  Window.resize(309, 118);
  // The panel overhangs the 309 x 118 window on every side, so the grabbed image shows only its
  // inside.
  auto* Panel = Make<TMMPanelFill>(&Window, L, 3, QRect(-1, -1, 311, 121));
  Panel->SetBevelOuter(bvNone);
  (new TFakeSpectrum(Panel))->setGeometry(14, 16, 128, 69);
  Button(Panel, L, 11, {11, 95, 21, 16});
  Button(Panel, L, Paused ? 21 : 12, {33, 95, 22, 16});
  Button(Panel, L, Paused ? 13 : 22, {56, 95, 22, 16});
  Button(Panel, L, 14, {79, 95, 22, 16});
  Button(Panel, L, 15, {102, 95, 21, 16});
  Button(Panel, L, 16, {126, 95, 20, 16});
  auto* Song = new QLabel("Nightcall - Kavinsky", Panel);
  Song->setGeometry(158, 14, 115, 16);
  Song->setStyleSheet("color: #6bff8c; background: black; font: 9px 'DejaVu Sans';");
  // Turning auto-size off and then setting a 70-pixel width lets the whole time text fit, instead
  // of keeping the 11 x 6 size from Label.
  auto* Time = Label(Panel, L, {158, 30}, "1:27      4:18");
  Time->SetAutoSize(false);
  Time->SetBounds(158, 30, 70, 6);
  Label(Panel, L, {158, 38}, "128");
  Label(Panel, L, {175, 38}, "BIT");
  Label(Panel, L, {202, 38}, "LAYER");
  Label(Panel, L, {230, 38}, "III");
  Button(Panel, L, Paused ? 4 : 5, {274, 16, 23, 10});
  // The range and position match the time text in milliseconds: 87000 is 1:27 and 258000 is 4:18.
  Slider(Panel, L, 19, 1, {158, 49, 109, 7}, orHorizontal, 0, 258000, 87000)->SetHandCursor(true);
  Slider(Panel, L, 18, 9, {284, 54, 21, 7}, orHorizontal, -16384, 16384, 0);
  Slider(Panel, L, 17, 1, {288, 68, 15, 32}, orVertical, 0, 32768, 22000);
  // Seven vertical sliders sit 10 pixels apart from x = 186. Their range of -16 to 16 matches the
  // +16, 0 and -16 labels drawn beside them.
  const int Bands[] = {6, 9, 4, 0, -3, 3, 8};
  for (int i = 0; i < 7; ++i)
    Slider(Panel, L, 20, 10, {186 + 10 * i, 63, 10, 35}, orVertical, -16, 16, Bands[i])->SetTransparentColor(clBlack);
  Label(Panel, L, {167, 64}, "+16");
  Label(Panel, L, {176, 78}, "0");
  Label(Panel, L, {167, 92}, "-16");
  Button(Panel, L, Paused ? 8 : 2, {272, 28, 28, 16});
  Button(Panel, L, 23, {280, 3, 9, 9});
  Button(Panel, L, 24, {296, 3, 9, 9});
  // grab renders the unshown window, which works without a display because main defaults the
  // platform to offscreen.
  return Window.grab().toImage();
}

QImage PlaylistMockup(TMMBitmapList& L) {
  QWidget Window;
  Window.resize(389, 389);
  // The fill is a stack object parented to Window. It paints the window background from entry 1.
  TMMFormFill Fill(&Window);
  Fill.SetBitmapList(&L);
  Fill.SetBitmapIndex(1);
  const QString Green = "color: #6bff8c; background: black; font: 11px 'DejaVu Sans';";

  auto* Picture = new QLabel(&Window);
  Picture->setGeometry(5, 8, 145, 145);
  QImage Cover(144, 144, QImage::Format_RGB32);
  for (int y = 0; y < 144; ++y)
    for (int x = 0; x < 144; ++x) Cover.setPixel(x, y, qRgb(40 + x / 2, 20 + y / 3, 90 + (x + y) / 4));
  Picture->setPixmap(QPixmap::fromImage(Cover));
  Picture->setStyleSheet("background: black; border: 1px solid #141518;");
  auto* Title = new QLabel("Kavinsky - Nightcall", &Window);
  Title->setGeometry(160, 8, 225, 14);
  Title->setStyleSheet("color: #e8ecf2; font: bold 11px 'DejaVu Sans';");
  auto* Pages = new QTabWidget(&Window);
  Pages->setGeometry(160, 24, 225, 129);
  auto* Comment = new QPlainTextEdit("Outrun, 2013.\nTrack 4 of 13.");
  Comment->setStyleSheet(Green);
  Pages->addTab(Comment, "Comment");
  Pages->addTab(new QPlainTextEdit, "Lyrics");

  auto* Files = Make<TMMPanelFill>(&Window, L, 18, QRect(5, 156, 268, 33));
  Files->SetBevelOuter(bvLowered);
  // FileLeft and FileBitmap are parallel arrays: button i sits at FileLeft[i] and draws entry
  // FileBitmap[i].
  const int FileLeft[] = {9, 41, 72, 104, 136, 168, 200, 232};
  const int FileBitmap[] = {9, 10, 7, 14, 13, 11, 12, 8};
  for (int i = 0; i < 8; ++i) Button(Files, L, FileBitmap[i], {FileLeft[i], 4, 25, 25});
  auto* Detail = new QPushButton("File &Info", &Window);
  Detail->setGeometry(312, 158, 73, 25);

  auto* Rows = new QListWidget(&Window);
  Rows->setGeometry(5, 192, 380, 135);
  // Green is spliced into the QListWidget block, so the list shares the comment box's colours and
  // font.
  Rows->setStyleSheet("QListWidget { " + Green + " } QListWidget::item { height: 18px; } "
                      "QListWidget::item:selected { background: #1f5a30; color: #b8ffc8; }");
  for (const char* Row : {"1. Nightcall.mp3", "2. Tech Noir.mp3", "3. Roadgame.mp3", "4. Odd Look.mp3",
                          "5. Track 5 (D:\\) ", "6. Protovision.wav", "7. Rampage.mp3"})
    Rows->addItem(Row);
  // Selecting row 2, the third item, makes the mock-up show the selected-item colours.
  Rows->setCurrentRow(2);

  auto* Name = Make<TMMPanelFill>(&Window, L, 18, QRect(5, 332, 380, 20));
  Name->SetBevelOuter(bvLowered);
  auto* NameLabel = new QLabel("Play List :   Driving at night.m3u", Name);
  NameLabel->setGeometry(6, 2, 360, 16);
  NameLabel->setStyleSheet("color: #c9ced6; font: 11px 'DejaVu Sans';");

  auto* Edit = Make<TMMPanelFill>(&Window, L, 18, QRect(5, 354, 177, 33));
  Edit->SetBevelOuter(bvLowered);
  Button(Edit, L, 17, {8, 4, 48, 25});
  const int EditLeft[] = {63, 90, 117, 144};
  const int EditBitmap[] = {6, 3, 5, 4};
  // These four 25 x 25 buttons follow the 48-wide one, at 27-pixel steps.
  for (int i = 0; i < 4; ++i) Button(Edit, L, EditBitmap[i], {EditLeft[i], 4, 25, 25});
  Button(&Window, L, 16, {360, 356, 22, 10});
  Button(&Window, L, 15, {360, 369, 22, 10});
  return Window.grab().toImage();
}

}  // namespace art
