/*
 * Loads the player and playlist skin streams into TMMBitmapList and checks them in several ways.
 * Each picture must sit at the index and size the skin code uses, and the stream must re-save byte
 * for byte. Every button picture must count as a single glyph, and paired pictures (lit and unlit,
 * on and off) must differ. The font test maps character codes 1 to 255 through BitmapFontCell and
 * compares lit cells with mapped cells in the font picture at entry 0.
 */
#include <gtest/gtest.h>

#include "QtApp.h"
#include "skin/BitmapButton.h"
#include "skin/BitmapFont.h"
#include "skin/BitmapList.h"
#include "skin/SkinArtwork.h"

namespace {

struct Entry {
  int Index, W, H;
};

void ExpectSizes(const TMMBitmapList& List, std::initializer_list<Entry> Entries) {
  for (const Entry& E : Entries) {
    // Checked before Get, so an index past the list stops the loop instead of reading beyond it.
    ASSERT_LT(E.Index, List.Count());
    EXPECT_EQ(List.Get(E.Index)->Width(), E.W) << "entry " << E.Index;
    EXPECT_EQ(List.Get(E.Index)->Height(), E.H) << "entry " << E.Index;
  }
}

// Every button picture must count as one glyph, or the button would show a slice of it.
void ExpectSingleGlyphs(TMMBitmapList& List, std::initializer_list<int> Indexes) {
  // The button is a widget, so the application object must exist first.
  TestApp();
  TMMBitmapButton Button;
  Button.SetBitmapList(&List);
  for (int Index : Indexes) {
    Button.SetBitmapIndex(Index);
    EXPECT_EQ(Button.NumGlyphs(), 1) << "entry " << Index;
  }
}

bool Differ(const TBitmap& A, const TBitmap& B) { return A.Image() != B.Image(); }

TEST(SkinArtwork, PlayerListHasEveryPictureAtItsIndexAndSize) {
  TMMBitmapList List;
  List.LoadFromBytes(PlayerSkinStream());
  // The stream's entry count is fixed; every index used below relies on it.
  ASSERT_EQ(List.Count(), 27);
  EXPECT_EQ(List.SaveToBytes(), PlayerSkinStream()) << "the shipped stream re-saves byte for byte";
  ExpectSizes(List, {{0, 155, 18}, {3, 311, 121}, {11, 21, 16}, {12, 22, 16}, {13, 22, 16}, {14, 22, 16},
                     {15, 21, 16}, {16, 20, 16}, {21, 22, 16}, {22, 22, 16}, {2, 28, 16}, {8, 28, 16},
                     {4, 23, 10}, {5, 23, 10}, {26, 25, 16}, {23, 9, 9}, {24, 9, 9}, {19, 109, 7},
                     {18, 21, 7}, {17, 15, 32}, {20, 10, 35}});
  // Thumbs fit the sliders they ride on.
  EXPECT_LE(List.Get(1)->Height(), 7);
  EXPECT_LE(List.Get(1)->Width(), 15);
  EXPECT_LE(List.Get(9)->Height(), 7);
  EXPECT_LE(List.Get(10)->Width(), 10);
  ExpectSingleGlyphs(List, {2, 4, 5, 8, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 26});
  EXPECT_TRUE(Differ(*List.Get(12), *List.Get(21))) << "lit and unlit Play";
  EXPECT_TRUE(Differ(*List.Get(13), *List.Get(22))) << "lit and unlit Pause";
  EXPECT_TRUE(Differ(*List.Get(2), *List.Get(8))) << "playlist shown and hidden";
  EXPECT_TRUE(Differ(*List.Get(4), *List.Get(5))) << "mono and stereo";
  // Each entry keeps its own depth, so the player stream mixes 16-, 24- and 32-bit pictures, and a
  // re-save must keep each one.
  const int Depths[] = {List.Get(0)->BitCount(), List.Get(3)->BitCount(), List.Get(12)->BitCount()};
  EXPECT_EQ(Depths[0], 16);
  EXPECT_EQ(Depths[1], 24);
  EXPECT_EQ(Depths[2], 32);
}

TEST(SkinArtwork, FontHasEveryMappedCharacterAndBlankCellsElsewhere) {
  TMMBitmapList List;
  List.LoadFromBytes(PlayerSkinStream());
  const QImage& Font = List.Get(0)->Image();
  // Entry 0 is 31 cells of 5 by 6 pixels across (155 wide) and three rows down (18 high). A cell
  // counts as lit when any of its pixels differs from the colour at (0,17).
  const QRgb Background = Font.pixel(0, 17);
  auto Lit = [&](int Cell) {
    int Count = 0;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 5; ++x) Count += Font.pixel((Cell % 31) * 5 + x, (Cell / 31) * 6 + y) != Background;
    return Count;
  };
  std::vector<bool> Mapped(93, false);
  // Starts at 1 and skips 0. Every mapped cell must draw something, and cells no character reaches
  // must stay blank.
  for (char16_t C = 1; C < 256; ++C) {
    const int Cell = BitmapFontCell(QChar(C));
    if (Cell == kBlankFontCell) continue;
    Mapped[Cell] = true;
    EXPECT_GT(Lit(Cell), 0) << "character " << static_cast<int>(C) << " in cell " << Cell;
  }
  for (int Cell = 0; Cell < 93; ++Cell) {
    if (Mapped[Cell]) continue;
    EXPECT_EQ(Lit(Cell), 0) << "cell " << Cell;
  }
  EXPECT_EQ(Font.pixel(0, 17), qRgb(0, 0, 0)) << "black backplane, as the text label beside it";
}

TEST(SkinArtwork, PlaylistListHasItsButtonsAndTiles) {
  TMMBitmapList List;
  List.LoadFromBytes(PlaylistSkinStream());
  ASSERT_EQ(List.Count(), 19);
  EXPECT_EQ(List.SaveToBytes(), PlaylistSkinStream());
  // Entries 2 to 14 are 25-pixel squares.
  for (int Index : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) ExpectSizes(List, {{Index, 25, 25}});
  ExpectSizes(List, {{15, 22, 10}, {16, 22, 10}});
  // The two repeat pictures share a width so one button can swap between them.
  EXPECT_EQ(List.Get(0)->Width(), List.Get(17)->Width());
  EXPECT_TRUE(Differ(*List.Get(0), *List.Get(17))) << "repeat off and on";
  ExpectSingleGlyphs(List, {0, 17, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
}

}  // namespace
