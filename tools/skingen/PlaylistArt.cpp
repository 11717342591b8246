// The playlist window's artwork: a metal tile for its face and the file and edit buttons.
#include "Artwork.h"
#include "LcdFont.h"
#include "Palette.h"
#include "PixelArt.h"
#include "Symbols.h"

namespace art {

namespace {

using TRows = std::initializer_list<const char*>;

// Icon pictures as character rows, top row first, with '#' marking a drawn pixel.
const TRows kNew = {"#######..", "#.....##.", "#.....#.#", "#.....####", "#........#", "#........#",
                    "#........#", "#........#", "#........#", "#........#", "##########"};
const TRows kOpen = {".####......", "#....#.....", "#.....#####", "#.........#", "#..########", "#.#.......#",
                     "##.......#.", "#........#.", "#.......#..", "#########.."};
const TRows kSave = {"###########", "#.#.....#.#", "#.#.....#.#", "#.#######.#", "#.........#", "#.#######.#",
                     "#.#.....#.#", "#.#.....#.#", "#.#.....#.#", "###########"};
const TRows kSaveAs = {"#########....", "#.#...#.#....", "#.#####.#....", "#.......#....", "#.#####.#....",
                       "#.#...#.#..#.", "#########.###", "..........#..", ".............", ".#.#.#.#.#.#."};
const TRows kNameOrder = {".#...####..#..", "#.#.....#.###.", "###....#.#.#.#", "#.#...#....#..", "#.#..####..#..",
                          "...........#..", "#####......#..", "..........###.", "...........#.."};
const TRows kRandom = {"........#..", "####...####", "...#..#.#..", "....##.....", "....##.....",
                       "...#..#.#..", "####...####", "........#.."};
const TRows kReverse = {"..#....#####", ".###.....#..", "#.#.#...#...", "..#....#####", "..#.........",
                        "..#..#####..", "..#....#....", "#.#.#..#....", ".###..#####.", "..#........."};
const TRows kLength = {"..#####..", ".#.....#.", "#...#...#", "#...#...#", "#...###.#", "#.......#",
                       "#.......#", ".#.....#.", "..#####.."};
const TRows kUndo = {"...#......", "..##......", ".#######..", "#.##....#.", ".#.#.....#", "...#.....#",
                     "........#.", "......##..", ".....#...."};
const TRows kCut = {"#.......#", ".#.....#.", "..#...#..", "...#.#...", "....#....", "...#.#...",
                    ".###.###.", "#..#.#..#", "#..#.#..#", ".##...##."};
const TRows kPaste = {"...###...", ".##...##.", "#.#####.#", "#.......#", "#.#####.#", "#.......#",
                      "#.####..#", "#.......#", "#.#####.#", "#.......#", "#########"};
const TRows kCopy = {"######....", "#....#....", "#..######.", "#..#....#.", "#..#....#.", "####....#.",
                     "...#....#.", "...#....#.", "...######."};
// The '+' cells are the accent: AddButton paints them green inside the '#' outline.
const TRows kAdd = {"...###...", "...#+#...", "...#+#...", "####+####", "#+++++++#", "####+####",
                    "...#+#...", "...#+#...", "...###..."};

// A 25 x 25 raised button with the rows handed to Symbol in the plain style; every file, edit and
// sort icon goes through here.
QImage IconButton(const TRows& Rows) {
  QImage B = Canvas(25, 25);
  ButtonBody(B);
  Symbol(B, Rows, slPlain);
  return B;
}

QImage AddButton() {
  QImage B = Canvas(25, 25);
  ButtonBody(B);
  // A shadow pass one pixel down and right uses one colour for both '#' and '+'. The symbol is
  // then drawn in kSymbol with its '+' cells in kLitGreen, which EmbossedPattern cannot do because
  // it draws '+' in the ink colour.
  Pattern(B, 9, 9, kAdd, kSymbolShadow, kSymbolShadow);
  Pattern(B, 8, 8, kAdd, kSymbol, kLitGreen);
  return B;
}

QImage Repeat(bool On) {
  QImage B = Canvas(48, 25);  // not a multiple of its height: one glyph, not two
  ButtonBody(B);
  // A loop of two arrows, chasing each other round.
  const TRows Loop = {".....#......", ".#########..", "#....#....#.", "#.........#.",
                      "#.........#.", "#.....#...#.", "..#########.", "......#....."};
  // When on, the loop and the caption are lit, and a 3 x 3 lamp sits inside a 5 x 5 glow edge at
  // (38, 10).
  if (On) {
    Symbol(B, Loop, slLitGreen, -12);
    MicroText(B, 22, 10, "RPT", kLitGreen);
    Fill(B, QRect(39, 11, 3, 3), kLitGreen);
    Edge(B, QRect(38, 10, 5, 5), kGlowGreen, kGlowGreen);
  } else {
    // When off, the caption is engraved by drawing it in shadow one pixel down and right first.
    // The lamp is dark behind a recessed edge, dark above and left, light below and right.
    Symbol(B, Loop, slPlain, -12);
    MicroText(B, 23, 11, "RPT", kSymbolShadow);
    MicroText(B, 22, 10, "RPT", kSymbol);
    Fill(B, QRect(39, 11, 3, 3), 0xFF1B2A1F);
    Edge(B, QRect(38, 10, 5, 5), 0xFF141518, 0xFF6A6F77);
  }
  return B;
}

QImage Arrow(bool Up) {
  QImage B = Canvas(22, 10);
  ButtonBody(B);
  // Triangles four rows tall, with rows 1, 3, 5 and 7 pixels wide, pointing up or down.
  if (Up)
    Symbol(B, {"...#...", "..###..", ".#####.", "#######"}, slPlain);
  else
    Symbol(B, {"#######", ".#####.", "..###..", "...#..."}, slPlain);
  return B;
}

QImage MetalTile(int Size, QRgb Top, QRgb Bottom, std::uint32_t Seed) {
  QImage T = Canvas(Size, Size);
  // Wrap makes the streaks meet across the tile's right and bottom edges, so copies laid side by
  // side show no seam.
  BrushedMetal(T, T.rect(), Top, Bottom, Seed, true);
  return T;
}

}  // namespace

std::vector<TArtEntry> PlaylistArtwork() {
  std::vector<TArtEntry> L;
  // The list keeps push order, so moving a line changes the index of that picture and of every one
  // after it.
  L.push_back({"repeat off", Repeat(false), 32});
  // Top and Bottom are equal, so only the streaks vary over the tile.
  L.push_back({"face tile", MetalTile(64, 0xFF3C3F44, 0xFF3C3F44, 11), 24});
  L.push_back({"undo", IconButton(kUndo), 32});
  L.push_back({"cut", IconButton(kCut), 32});
  L.push_back({"paste", IconButton(kPaste), 32});
  L.push_back({"copy", IconButton(kCopy), 32});
  L.push_back({"add", AddButton(), 32});
  L.push_back({"save", IconButton(kSave), 32});
  L.push_back({"sort by length", IconButton(kLength), 32});
  L.push_back({"new", IconButton(kNew), 32});
  L.push_back({"open", IconButton(kOpen), 32});
  L.push_back({"random order", IconButton(kRandom), 32});
  L.push_back({"reverse order", IconButton(kReverse), 32});
  L.push_back({"name order", IconButton(kNameOrder), 32});
  L.push_back({"save as", IconButton(kSaveAs), 32});
  L.push_back({"down", Arrow(false), 24});
  L.push_back({"up", Arrow(true), 24});
  L.push_back({"repeat on", Repeat(true), 32});
  // The only 16-bit entry in this list, marked as 5-6-5.
  L.push_back({"panel tile", MetalTile(32, 0xFF2C2E32, 0xFF2C2E32, 23), 16, true});
  // 16-bit entries are rounded to 5-6-5 colours after all drawing, so the stored picture matches
  // what that format keeps.
  for (TArtEntry& E : L)
    if (E.BitCount == 16) E.Image = Quantize565(E.Image);
  return L;
}

}  // namespace art
