/*
 * Exercises TMMPanelFill and TMMFormFill with a one-entry list holding a 4 by 3 pattern bitmap. It
 * covers tiling from the top-left, the bevel drawn over the tiles, and falling back to the panel
 * colour when the index has no bitmap. It also checks that a form fill follows its window's
 * lifetime. ExpectTiled grabs the drawn widget and compares each pixel with the tile pixel at x
 * mod 4, y mod 3.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <memory>

#include "QtApp.h"
#include "SkinFixtures.h"
#include "skin/PanelFill.h"

namespace {

struct PanelFillTest : ::testing::Test {
  // Widgets need the application object, and members initialise in declaration order, so it comes
  // first.
  QApplication& App = TestApp();
  TMMBitmapList List;
  void SetUp() override { List.Add(PatternBitmap(4, 3)); }
  // Every pixel of Shot inside Area repeats the tile from Area's top-left corner.
  void ExpectTiled(const QImage& Shot, const QRect& Area) {
    const QImage& Tile = List.Get(0)->Image();
    // ASSERT_EQ inside stops at the first wrong pixel and reports its coordinates, instead of
    // reporting every pixel after it.
    for (int y = Area.top(); y <= Area.bottom(); ++y)
      for (int x = Area.left(); x <= Area.right(); ++x)
        ASSERT_EQ(Shot.pixel(x, y), Tile.pixel(x % 4, y % 3)) << x << ", " << y;
  }
};

TEST_F(PanelFillTest, TilesFromTheTopLeftAndDrawsTheBevelOver) {
  TMMPanelFill Panel;
  Panel.SetBitmapList(&List);
  Panel.SetBitmapIndex(0);
  Panel.SetBounds(0, 0, 11, 7);
  Panel.SetBevelOuter(bvNone);
  ExpectTiled(Panel.grab().toImage(), QRect(0, 0, 11, 7));
  Panel.SetBevelOuter(bvRaised);
  const QImage Bevelled = Panel.grab().toImage();
  // With a raised bevel, column 0 carries the highlight and column 10, the last of an 11-wide
  // panel, carries the shadow.
  EXPECT_EQ(Bevelled.pixel(0, 3), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(Bevelled.pixel(10, 3), ColorToRGB(clBtnShadow));
  // (5,4) lies inside the bevel. Since 5 mod 4 = 1 and 4 mod 3 = 1, it must still show tile pixel
  // (1,1).
  EXPECT_EQ(Bevelled.pixel(5, 4), List.Get(0)->Pixel(1, 1));
  // The list holds one bitmap, so index 3 has none and the colour set next must show instead.
  Panel.SetBitmapIndex(3);
  Panel.SetColor(RGBToColor(qRgb(10, 20, 30)));
  EXPECT_EQ(Panel.grab().toImage().pixel(5, 4), qRgb(10, 20, 30)) << "no valid bitmap: the panel's colour";
}

TEST_F(PanelFillTest, FormFillTilesTheWindowBehindItsChildren) {
  QWidget Window;
  Window.resize(13, 8);
  TMMFormFill Fill(&Window);
  Fill.SetBitmapList(&List);
  Fill.SetBitmapIndex(0);
  ExpectTiled(Window.grab().toImage(), QRect(0, 0, 13, 8));
  // A negative index is stored as -1, whatever its value.
  Fill.SetBitmapIndex(-7);
  EXPECT_EQ(Fill.BitmapIndex(), -1);
}

// A window frees the fill made for it, after its own members (its bitmap list among them) are gone.
TEST_F(PanelFillTest, TheWindowItIsMadeForFreesIt) {
  auto Window = std::make_unique<QWidget>();
  auto WindowsList = std::make_unique<TMMBitmapList>();
  WindowsList->Add(PatternBitmap(4, 3));
  const QPointer<TMMFormFill> Fill = new TMMFormFill(Window.get());
  Fill->SetBitmapList(WindowsList.get());
  Fill->SetBitmapIndex(0);
  // The list is freed while the fill still points at it. The fill must then report no valid
  // bitmap.
  WindowsList.reset();
  EXPECT_FALSE(Fill->BitmapValid());
  Window.reset();
  // QPointer turns null when its object is deleted, which shows that the window deleted the fill.
  EXPECT_TRUE(Fill.isNull());
}

}  // namespace
