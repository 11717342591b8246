/*
 * Tests the bitmap label, which draws captions in a cell font cut from a list bitmap, and the map
 * from characters to font cells. The numbered font is 155 x 18: 31 columns by 3 rows of 5 x 6
 * cells, 93 in all, each filled with a colour whose red channel is its number, so CellAt can read
 * back which cell sits at each character position. The fixture puts a 3 x 3 bitmap at index 0 and
 * the font at index 1 and selects the font. Other tests cover sizing, OnChange, scroll steps and
 * timing, index checks, the transparent colour, and forgetting a list that is destroyed.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "QtApp.h"
#include "SkinFixtures.h"
#include "skin/BitmapFont.h"
#include "skin/BitmapLabel.h"

namespace {

// A 155 x 18 font whose cell k is filled with a colour that names k.
QRgb CellColour(int Cell) { return qRgb(Cell, 255 - Cell, 77); }
// Cell k sits at column k % 31 and row k / 31; cell 38 is painted at (35, 6).
TBitmap NumberedFont() {
  QImage Image(155, 18, QImage::Format_RGB32);
  for (int Cell = 0; Cell < 93; ++Cell)
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 5; ++x) Image.setPixel((Cell % 31) * 5 + x, (Cell / 31) * 6 + y, CellColour(Cell));
  return TBitmap(Image);
}

struct LabelTest : ::testing::Test {
  QApplication& App = TestApp();
  TMMBitmapList List;
  TMMBitmapLabel Label;
  void SetUp() override {
    List.Add(SolidBitmap(3, 3, 0));
    List.Add(NumberedFont());
    Label.SetBitmapList(&List);
    Label.SetBitmapIndex(1);
  }
  // The cell drawn at character position i, read back from the rendered label.
  int CellAt(const QImage& Shot, int i) const {
    // Samples the middle of a cell at y = 3: position i starts at i * (5 + CharSpace), so with
    // CharSpace 2, position 1 is read at x = 9.
    const QRgb P = Shot.pixel(i * (5 + Label.CharSpace()) + 2, 3);
    // Only a pixel in the cell encoding (green = 255 - red, blue = 77) yields a cell number; gaps
    // and background give -1.
    return qGreen(P) == 255 - qRed(P) && qBlue(P) == 77 ? qRed(P) : -1;
  }
};

// Letters of either case map to 0 to 25 and digits start at 31; space, other unmapped characters
// and U+0000 all fall to cell 92, the last one.
TEST(BitmapFontMap, CharactersMapToTheirCells) {
  const struct { QChar C; int Cell; } Cases[] = {
      {u'A', 0}, {u'z', 25}, {u'"', 26}, {u'@', 27}, {u'0', 31}, {u'9', 40}, {u'.', 42}, {u':', 43},
      {u'(', 44}, {u')', 45}, {u'-', 46}, {u'\'', 47}, {u'!', 48}, {u'_', 49}, {u'+', 50}, {u'\\', 51},
      {u'/', 52}, {u'[', 53}, {u']', 54}, {u'^', 55}, {u'&', 56}, {u'%', 57}, {u',', 58}, {u'=', 59},
      {u'$', 60}, {u'#', 61}, {QChar(0xDC), 62}, {QChar(0xF6), 63}, {QChar(0xC4), 64}, {u'?', 65},
      {u'*', 66}, {u' ', 92}, {u'~', 92}, {QChar(0xE9), 92}, {QChar(0), 92}};
  for (const auto& C : Cases) EXPECT_EQ(BitmapFontCell(C.C), C.Cell) << "U+" << std::hex << static_cast<int>(C.C.unicode());
}

// 30 pixels hold six 5-pixel cells; "ab7" draws as cells 0, 1 and 38 (31 + 7), and the remaining
// three positions are blank cell 92.
TEST_F(LabelTest, LowerCaseIsDrawnUpperCaseAndPaddedWithBlanks) {
  Label.SetAutoSize(false);
  Label.SetBounds(0, 0, 30, 6);
  Label.SetCaption("ab7");
  ASSERT_EQ(Label.NumChars(), 6);
  const QImage Shot = Label.grab().toImage();
  const int Expected[] = {0, 1, 38, 92, 92, 92};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CellAt(Shot, i), Expected[i]) << "position " << i;
}

// Three cells of 5 pixels plus 2 of spacing, minus the spacing after the last cell: 7 * 3 - 2 =
// 19.
TEST_F(LabelTest, ScrolledTextStartsAfterCurrentStepAndCharSpaceSeparatesCells) {
  Label.SetCaption("XYZ");
  Label.SetCharSpace(2);
  EXPECT_EQ(Label.width(), 7 * 3 - 2);
  // Step 1 skips the X, so Y (24) and Z (25) are drawn first and a blank fills the last position.
  Label.SetCurrentStep(1);
  const QImage Shot = Label.grab().toImage();
  EXPECT_EQ(CellAt(Shot, 0), 24);
  EXPECT_EQ(CellAt(Shot, 1), 25);
  EXPECT_EQ(CellAt(Shot, 2), 92);
  // x = 6 lies in the gap between cell 0 (x 0 to 4) and cell 1 (x 7 to 11).
  EXPECT_EQ(Shot.pixel(6, 3), qRgb(0, 0, 0)) << "the gap shows the label's colour";
}

// The height always follows the font's cell height; without AutoSize the width is cut to whole
// cells, so 70 and 73 pixels both give 14 cells of 5.
TEST_F(LabelTest, SizeFollowsCaptionOrWidth) {
  Label.SetCaption("0:00");
  EXPECT_EQ(Label.NumChars(), 4);
  EXPECT_EQ(Label.size(), QSize(20, 6));
  Label.SetAutoSize(false);
  Label.SetBounds(158, 30, 70, 13);
  EXPECT_EQ(Label.NumChars(), 14);
  EXPECT_EQ(Label.size(), QSize(70, 6));
  Label.show();
  Label.resize(73, 6);
  EXPECT_EQ(Label.NumChars(), 14);
  EXPECT_EQ(Label.width(), 70) << "the width snaps to whole cells";
  Label.SetCaption("a much longer caption");
  EXPECT_EQ(Label.width(), 70) << "without AutoSize a caption only redraws";
  Label.SetNumChars(3);
  EXPECT_EQ(Label.width(), 15);
  // Replacing the font in the list re-fits the label through the observer: 15 pixels hold one
  // 10-pixel cell.
  List.Put(1, std::make_unique<TBitmap>(SolidBitmap(310, 36, 0)));
  EXPECT_EQ(Label.NumChars(), 1);
  EXPECT_EQ(Label.size(), QSize(10, 12));
}

// Setting the same caption twice fires only once, so three calls give two changes.
TEST_F(LabelTest, CaptionChangeFiresOnChange) {
  int Changes = 0;
  Label.OnChange = [&](TComponent*) { ++Changes; };
  Label.SetCaption("A");
  Label.SetCaption("A");
  Label.SetCaption("B");
  EXPECT_EQ(Changes, 2);
}

// For a five-letter caption the steps 0 to 5 are accepted, and 6 and -1 are dropped without
// changing anything; SetStartStep moves the current step too.
TEST_F(LabelTest, StepsAcceptOnlyPositionsWithinTheCaption) {
  Label.SetCaption("HELLO");
  Label.SetStartStep(2);
  EXPECT_EQ(Label.CurrentStep(), 2);
  Label.SetCurrentStep(6);
  Label.SetStartStep(-1);
  EXPECT_EQ(Label.CurrentStep(), 2);
  EXPECT_EQ(Label.StartStep(), 2);
  Label.SetCurrentStep(5);
  EXPECT_EQ(Label.CurrentStep(), 5);
}

// One scroll run: direction, the step it starts from, the step it is expected to stop at, and how
// many OnStep calls it should make.
struct ScrollCase {
  TMMScrollDirection Direction;
  int StartStep;
  int EndStep;
  int Steps;
};

TEST_F(LabelTest, ScrollingStopsAtTheEndAndFiresOnEndOnce) {
  // The left run scrolls "HELLO" from step 0 to 5 and the right run scrolls "WORLD" from 5 back to
  // 0; Stop first ends anything left over from the previous run.
  for (const ScrollCase& C : {ScrollCase{sdLeft, 0, 5, 4}, ScrollCase{sdRight, 5, 0, 4}}) {
    Label.Stop();
    Label.SetCaption(C.Direction == sdLeft ? "HELLO" : "WORLD");
    Label.SetScrollDirection(C.Direction);
    Label.SetStartStep(C.StartStep);
    Label.SetScrollSpeed(1);
    int Begins = 0, Steps = 0, Ends = 0;
    Label.OnBegin = [&](TComponent*) { ++Begins; };
    Label.OnStep = [&](TComponent*) { ++Steps; };
    Label.OnEnd = [&](TComponent*) { ++Ends; };
    Label.Start();
    // A second Start while running must not fire a second OnBegin.
    Label.Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Label.Scrolling(); }, 5000));
    // Gives any late timer events the chance to arrive before the counts are checked.
    QTest::qWait(20);
    EXPECT_EQ(Begins, 1);
    EXPECT_EQ(Steps, C.Steps);
    EXPECT_EQ(Ends, 1);
    EXPECT_EQ(Label.CurrentStep(), C.EndStep);
    // Starting again replays the scroll instead of stepping past the end.
    Label.Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Label.Scrolling(); }, 5000));
    EXPECT_EQ(Steps, 2 * C.Steps);
    EXPECT_EQ(Ends, 2);
  }
}

// With AutoScroll on, every end wraps back to the start step and scrolling goes on; turning it off
// stops at once and leaves the label on step 0.
TEST_F(LabelTest, AutoScrollWrapsToStartStepAndKeepsGoing) {
  Label.SetCaption("AB");
  Label.SetScrollSpeed(1);
  int Ends = 0;
  Label.OnEnd = [&](TComponent*) { ++Ends; };
  Label.SetAutoScroll(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ends >= 3; }, 5000));
  EXPECT_TRUE(Label.Scrolling());
  Label.SetAutoScroll(false);
  EXPECT_FALSE(Label.Scrolling());
  EXPECT_EQ(Label.CurrentStep(), 0);
}

// The list has two entries, so index 2 is out of range like -1: no bitmap, and the default
// transparent colour is reported.
TEST_F(LabelTest, IndexBelowMinusOneStoresMinusOneAndInvalidIndexesDrawNothing) {
  Label.SetBitmapIndex(-5);
  EXPECT_EQ(Label.BitmapIndex(), -1);
  EXPECT_FALSE(Label.BitmapValid());
  Label.SetBitmapIndex(2);
  EXPECT_FALSE(Label.BitmapValid());
  EXPECT_EQ(Label.GetBitmap(), nullptr);
  EXPECT_EQ(Label.GetTransparentColor(), clDefaultTransparent);
  Label.SetBitmapIndex(1);
  EXPECT_TRUE(Label.BitmapValid());
}

// (0, 17) is the lower-left pixel of the 18-high font; the expected value holds red in the low
// byte, 0x12 for red and 0x56 on top for blue.
TEST_F(LabelTest, TransparentColourComesFromTheLowerLeftPixelUntilFixed) {
  List.Get(1)->SetPixel(0, 17, qRgb(0x12, 0x34, 0x56));
  EXPECT_EQ(Label.GetTransparentColor(), 0x563412u);
  // Setting a colour switches the mode to tmFixed, and the pixel no longer counts.
  Label.SetTransparentColor(clBlack);
  EXPECT_EQ(Label.TransparentMode(), tmFixed);
  EXPECT_EQ(Label.GetTransparentColor(), clBlack);
}

// The label outlives its list: after the list's scope ends it reports no list and no valid bitmap,
// and painting must still work.
TEST(BitmapListControl, ForgetsAListThatIsDestroyed) {
  TestApp();
  TMMBitmapLabel Label;
  {
    TMMBitmapList List;
    List.Add(SolidBitmap(155, 18, 0));
    Label.SetBitmapList(&List);
    Label.SetBitmapIndex(0);
    EXPECT_TRUE(Label.BitmapValid());
  }
  EXPECT_EQ(Label.BitmapList(), nullptr);
  EXPECT_FALSE(Label.BitmapValid());
  Label.grab();  // paints without a list
}

}  // namespace
