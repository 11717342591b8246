/*
 * Exercises the bitmap button against glyph strips built in memory: how many glyphs it counts in a
 * strip, the prepared strip with grey and embossed extras, which glyph it picks in each state,
 * where it paints, and how presses become clicks, switch toggles and popup menus. The ButtonTest
 * fixture puts a 20 x 20 button at (10, 10) on a red-filled 100 x 100 window. Its list holds a
 * four-glyph strip at index 0 and a one-glyph strip at index 1, and OnClick calls are counted in
 * Clicks. Each test picks a strip with SetBitmapIndex first, and screenshots grab the whole window
 * so the background shows wherever the button draws nothing.
 */
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "MouseHelpers.h"
#include "QtApp.h"
#include "SkinFixtures.h"
#include "skin/BitmapButton.h"
#include "skin/ButtonGlyphs.h"

namespace {

// Painted into two corners of every glyph; the screenshot test expects those pixels to show the
// window background rather than this colour.
const QRgb kKey = qRgb(8, 8, 8);
// Fill of the fixture window, so any pixel the button leaves undrawn reads back as this value.
const QRgb kBackground = qRgb(200, 0, 0);
// A distinct colour per glyph index, so one sampled pixel tells which glyph was drawn: index 0 is
// (0, 40, 255) and index 2 is (0, 140, 175).
QRgb GlyphColour(int i) { return qRgb(0, 40 + 50 * i, 255 - 40 * i); }

// A strip of Count glyphs of Size x Size, each filled with its own colour, key-coloured corners.
TBitmap GlyphStrip(int Count, int Size = 16) {
  // Glyphs sit side by side, so glyph i covers x from i * Size to i * Size + Size - 1; four
  // 16-pixel glyphs make a 64 x 16 strip.
  QImage Image(Count * Size, Size, QImage::Format_RGB32);
  for (int i = 0; i < Count; ++i) {
    for (int y = 0; y < Size; ++y)
      for (int x = 0; x < Size; ++x) Image.setPixel(i * Size + x, y, GlyphColour(i));
    // Bottom-left pixel of each glyph; the screenshot test at (12, 27) expects it to come out as
    // background.
    Image.setPixel(i * Size, Size - 1, kKey);
    Image.setPixel(i * Size, 0, kKey);
  }
  return TBitmap(Image);
}

struct ButtonTest : ::testing::Test {
  QApplication& App = TestApp();
  QWidget Window;
  TMMBitmapList List;
  // Parented to Window, so Qt deletes the button together with the window and the fixture never
  // deletes it itself.
  TMMBitmapButton* Button = new TMMBitmapButton(&Window);
  int Clicks = 0;
  void SetUp() override {
    Window.resize(100, 100);
    Window.setAutoFillBackground(true);
    QPalette P = Window.palette();
    P.setColor(QPalette::Window, QColor::fromRgb(kBackground));
    Window.setPalette(P);
    // Index 0 is a 64 x 16 strip of four glyphs and index 1 a single 16 x 16 glyph; the tests
    // switch between the two.
    List.Add(GlyphStrip(4));
    List.Add(GlyphStrip(1));
    Button->SetBitmapList(&List);
    Button->SetBounds(10, 10, 20, 20);
    Button->OnClick = [this](TComponent*) { ++Clicks; };
    Window.show();
  }
  QImage Shot() { return Window.grab().toImage(); }
};

// Going by the cases, a width that is a whole multiple of the height gives that many glyphs,
// capped at four (80 x 16 still gives 4), and any other width gives one.
TEST(BitmapButtonGlyphs, CountFollowsTheStripShape) {
  TestApp();
  const struct { int W, H, Glyphs; } Cases[] = {
      {64, 16, 4}, {72, 16, 1}, {22, 16, 1}, {32, 16, 2}, {48, 16, 3}, {80, 16, 4}, {9, 9, 1}};
  for (const auto& C : Cases) {
    TMMBitmapList List;
    List.Add(SolidBitmap(C.W, C.H, 0));
    TMMBitmapButton Button;
    Button.SetBitmapList(&List);
    Button.SetBitmapIndex(0);
    EXPECT_EQ(Button.NumGlyphs(), C.Glyphs) << C.W << " x " << C.H;
  }
}

// A count set with SetNumGlyphs survives a change of strip; setting zero reads back as one, not as
// the four that strip 0 holds.
TEST_F(ButtonTest, CountedGlyphsFollowEachStripButAnExplicitCountStays) {
  Button->SetBitmapIndex(0);
  EXPECT_EQ(Button->NumGlyphs(), 4);
  Button->SetBitmapIndex(1);
  EXPECT_EQ(Button->NumGlyphs(), 1);
  Button->SetNumGlyphs(2);
  Button->SetBitmapIndex(0);
  EXPECT_EQ(Button->NumGlyphs(), 2);
  Button->SetNumGlyphs(0);
  EXPECT_EQ(Button->NumGlyphs(), 1);
}

// The single glyph grows to three, 48 pixels wide: the original, a grey copy at x 16 and an
// embossed copy at x 32.
TEST_F(ButtonTest, PreparedStripAddsGreyAndEmbossedGlyphs) {
  Button->SetBitmapIndex(1);
  const QImage& Strip = Button->PreparedGlyphs();
  ASSERT_EQ(Strip.size(), QSize(48, 16));
  const QRgb C = GlyphColour(0);
  // For glyph 0 = (0, 40, 255) this is (0 + 2360 + 7650) / 100 = 100, so the grey pixel is (100,
  // 100, 100).
  const int Grey = (11 * qRed(C) + 59 * qGreen(C) + 30 * qBlue(C)) / 100;
  EXPECT_EQ(Strip.pixel(16 + 5, 5), qRgb(Grey, Grey, Grey));
  EXPECT_EQ(Strip.pixel(32 + 5, 5), ColorToRGB(clBtnShadow)) << "third glyph is the embossed one";

  // With bsNone four glyphs are prepared as they are; bsExplorer adds two glyph widths, 64 + 32 =
  // 96.
  Button->SetButtonStyle(bsNone);
  Button->SetBitmapIndex(0);
  EXPECT_EQ(Button->PreparedGlyphs().width(), 64) << "four glyphs need no extras without grey styles";
  Button->SetButtonStyle(bsExplorer);
  EXPECT_EQ(Button->PreparedGlyphs().width(), 96);
}

// The fill and the white pixel both count as background and come out as Face; the single ink pixel
// at (1, 1) becomes Shadow, and its highlight lands one pixel down and right at (2, 2).
TEST(BitmapButtonGlyphs, EmbossingDrawsInkInShadowOverItsHighlight) {
  TestApp();
  QImage Glyph(4, 4, QImage::Format_RGB32);
  Glyph.fill(qRgb(9, 9, 9));
  Glyph.setPixel(1, 1, qRgb(0, 0, 200));
  Glyph.setPixel(3, 0, qRgb(255, 255, 255));  // white counts as background
  const QRgb Face = qRgb(1, 1, 1), Light = qRgb(2, 2, 2), Shadow = qRgb(3, 3, 3);
  const QImage E = EmbossedGlyph(Glyph, Face, Light, Shadow);
  EXPECT_EQ(E.pixel(1, 1), Shadow);
  EXPECT_EQ(E.pixel(2, 2), Light);
  EXPECT_EQ(E.pixel(0, 0), Face);
  EXPECT_EQ(E.pixel(3, 0), Face);
}

// On the four-glyph strip with bsNone the expected order is 0 normal, 1 disabled, 2 pressed and 3
// down; bsExplorer uses the extra grey glyph 4 until the mouse enters.
TEST_F(ButtonTest, GlyphChoiceFollowsState) {
  Button->SetBitmapIndex(0);
  Button->SetButtonStyle(bsNone);
  EXPECT_EQ(Button->GlyphIndexToDraw(), 0);
  QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Button->GlyphIndexToDraw(), 2) << "pressed";
  QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(5, 5));
  Button->SetDown(true);
  EXPECT_EQ(Button->GlyphIndexToDraw(), 3) << "down";
  Button->SetDown(false);
  Button->setEnabled(false);
  EXPECT_EQ(Button->GlyphIndexToDraw(), 1) << "disabled";
  Button->setEnabled(true);

  Button->SetButtonStyle(bsExplorer);
  EXPECT_EQ(Button->GlyphIndexToDraw(), 4) << "grey until the mouse comes in";
  SendEnter(Button);
  EXPECT_EQ(Button->GlyphIndexToDraw(), 0);
  SendLeave(Button);
  Button->SetAutoGray(false);
  EXPECT_EQ(Button->GlyphIndexToDraw(), 1);

  // The one-glyph strip has no disabled glyph of its own, so the embossed extra at index 2 stands
  // in; an OnGetGlyphIndex handler then overrides the choice.
  Button->SetBitmapIndex(1);
  Button->setEnabled(false);
  EXPECT_EQ(Button->GlyphIndexToDraw(), 2) << "single glyph disabled: embossed";
  Button->setEnabled(true);
  Button->OnGetGlyphIndex = [](TComponent*, bool, int& Index) { Index = 1; };
  EXPECT_EQ(Button->GlyphIndexToDraw(), 1);
}

// The button is 20 wide and the glyph 16, so (20 - 16) / 2 = 2 pixels of margin put the glyph at
// window (12, 12).
TEST_F(ButtonTest, GlyphIsCentredAndItsKeyColourShowsTheBackground) {
  Button->SetBitmapIndex(0);
  Button->SetButtonStyle(bsNone);
  const QImage Image = Shot();
  // 16-pixel glyph in a 20-pixel button at (10, 10): it starts at (12, 12).
  EXPECT_EQ(Image.pixel(12 + 5, 12 + 5), GlyphColour(0));
  EXPECT_EQ(Image.pixel(12, 12 + 15), kBackground) << "key colour is not drawn";
  EXPECT_EQ(Image.pixel(12, 12), kBackground);
  EXPECT_EQ(Image.pixel(11, 20), kBackground) << "outside the glyph";
  QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(5, 5));
  const QImage Pressed = Shot();
  // Pressing draws glyph 2 one pixel down and right, from (13, 13), so column 12 falls outside the
  // glyph and shows background.
  EXPECT_EQ(Pressed.pixel(13 + 5, 13 + 5), GlyphColour(2));
  EXPECT_EQ(Pressed.pixel(12, 12 + 5), kBackground) << "pressed glyph moves by the indent";
  QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(5, 5));
}

// A click needs the left button pressed and released inside an enabled button; moving out while
// held pops the button up and moving back presses it again.
TEST_F(ButtonTest, ClickNeedsPressAndReleaseInside) {
  Button->SetBitmapIndex(1);
  QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(Button->Pressed());
  QTest::mouseMove(Button, QPoint(50, 5));
  EXPECT_FALSE(Button->Pressed()) << "leaving with the button held pops it up";
  QTest::mouseMove(Button, QPoint(6, 6));
  EXPECT_TRUE(Button->Pressed());
  QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(Button->Pressed());

  QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(5, 5));
  // Released at x = -3, left of the button, so no click follows.
  QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(-3, 5));
  EXPECT_EQ(Clicks, 1);
  QTest::mousePress(Button, Qt::RightButton, {}, QPoint(5, 5));
  QTest::mouseRelease(Button, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(Clicks, 1) << "only the left button clicks";
  Button->setEnabled(false);
  QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Clicks, 1);
}

// With Switch on, each click inside toggles Down and fires OnClick, Pressed follows Down, and a
// release outside changes nothing in either direction.
TEST_F(ButtonTest, SwitchTogglesDownOnlyWhenReleasedInside) {
  Button->SetBitmapIndex(1);
  Button->SetSwitch(true);
  QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(25, 5));
  EXPECT_FALSE(Button->Down());
  EXPECT_EQ(Clicks, 0);
  QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(Button->Down());
  EXPECT_TRUE(Button->Pressed());
  EXPECT_EQ(Clicks, 1);
  QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(5, 40));
  EXPECT_TRUE(Button->Down()) << "released outside: stays down";
  QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(Button->Down());
  EXPECT_EQ(Clicks, 2);
}

// SetDown fires no OnClick, and while down the button does not report the mouse entering; once up
// again, enter and leave each fire once.
TEST_F(ButtonTest, ProgrammaticDownDoesNotClickAndEnterLeaveAreReported) {
  Button->SetBitmapIndex(1);
  Button->SetDown(true);
  EXPECT_EQ(Clicks, 0);
  int Enters = 0, Exits = 0;
  Button->OnMouseEnter = [&](TComponent*) { ++Enters; };
  Button->OnMouseExit = [&](TComponent*) { ++Exits; };
  SendEnter(Button);
  EXPECT_EQ(Enters, 0) << "a down button ignores the mouse coming in";
  Button->SetDown(false);
  SendEnter(Button);
  EXPECT_TRUE(Button->MouseInside());
  SendLeave(Button);
  EXPECT_EQ(Enters, 1);
  EXPECT_EQ(Exits, 1);
}

// The menu is expected two pixels below the button's bottom-left corner, and the button is left
// released after the menu closes.
TEST_F(ButtonTest, PopupMenuOpensBelowAndLeavesTheButtonReleased) {
  Button->SetBitmapIndex(1);
  QMenu Menu;
  Menu.addAction("Dots");
  Button->SetPopupMenu(&Menu);
  QPoint ShownAt;
  QTimer Closer;
  // The timer repeats every 5 ms and does nothing until the menu is visible, then records where it
  // opened and closes it.
  QObject::connect(&Closer, &QTimer::timeout, [&] {
    if (!Menu.isVisible()) return;
    ShownAt = Menu.pos();
    Menu.close();
  });
  Closer.start(5);
  QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(5, 5));
  // Checked straight after mousePress, so it expects the press to return only once the menu has
  // closed, with the timer having fired in between.
  EXPECT_EQ(ShownAt, Button->mapToGlobal(QPoint(0, Button->height() + 2)));
  EXPECT_FALSE(Button->Pressed());
  QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(5, 5));
  // Closer is still running, so this second press opens the menu again and the timer closes it
  // again.
  EXPECT_FALSE(Button->Pressed()) << "the next press is taken again, not swallowed as captured";
}

// No style is set here, so this checks the button as constructed; its top-left pixel (10, 10) in
// the window carries the frame.
TEST_F(ButtonTest, ExplorerStyleFramesOnlyWhileTheMouseIsInside) {
  Button->SetBitmapIndex(1);
  const QPoint Corner(10, 10);
  EXPECT_EQ(Shot().pixel(Corner), kBackground);
  SendEnter(Button);
  EXPECT_EQ(Shot().pixel(Corner), ColorToRGB(clBtnHighlight)) << "raised";
  QTest::mousePress(Button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Shot().pixel(Corner), ColorToRGB(clBtnShadow)) << "sunken while pressed";
  QTest::mouseRelease(Button, Qt::LeftButton, {}, QPoint(5, 5));
  SendLeave(Button);
  EXPECT_EQ(Shot().pixel(Corner), kBackground);
}

// One glyph of the 64 x 16 four-glyph strip is 16 x 16.
TEST_F(ButtonTest, AutoSizeTakesOneGlyphsSize) {
  Button->SetBitmapIndex(0);
  Button->SetAutoSize(true);
  EXPECT_EQ(Button->size(), QSize(16, 16));
}

}  // namespace
