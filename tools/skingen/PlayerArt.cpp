// The player window's artwork. Coordinates on the face are the panel's: the panel sits at
// (-1, -1), so its first row and column and everything past 309 x 118 stay hidden.
#include <cmath>

#include "Artwork.h"
#include "LcdFont.h"
#include "Palette.h"
#include "PixelArt.h"
#include "Symbols.h"

namespace art {

namespace {

const std::initializer_list<const char*> kPlay = {"#....", "##...", "###..", "####.", "#####", "####.", "###..", "##...", "#...."};
const std::initializer_list<const char*> kPause = {"##.##", "##.##", "##.##", "##.##", "##.##", "##.##", "##.##"};

QImage Face() {
  QImage F = Canvas(311, 121);
  BrushedMetal(F, F.rect(), kMetalTop, kMetalBottom, 7);
  // The window's rim: an outline, then a bevel inside it.
  Edge(F, QRect(1, 1, 309, 118), kOutline, kOutline);
  Edge(F, QRect(2, 2, 307, 116), kBevelLight, kBevelDark);
  HLine(F, 3, 306, 3, Shade(kBevelLight, -30));

  // Title bar: the name, and grip grooves up to the window buttons.
  EngraveText(F, 9, 4, "TARQ", kEngrave, kEngraveShadow);
  MicroText(F, 31, 4, "PLAYER", Shade(kEngrave, -28));
  for (int y : {5, 8}) {
    HLine(F, 57, 274, y, 0xFF1A1B1E);
    HLine(F, 57, 274, y + 1, 0xFF686D75);
  }
  // Spectrum window.
  Edge(F, QRect(11, 13, 134, 75), 0xFF202125, 0xFF7D828A);
  Recess(F, QRect(12, 14, 132, 73), 0xFF000000);
  // The display: song, time and stream details, the mode picture and the playlist switch.
  Edge(F, QRect(154, 11, 150, 37), 0xFF202125, 0xFF7D828A);
  Recess(F, QRect(155, 12, 148, 35), 0xFF000000);
  for (int y = 15; y <= 43; y += 2) Px(F, 269, y, kLcdDim);
  // The seven bands, with dotted lines at +16, 0 and -16.
  Edge(F, QRect(161, 58, 100, 46), 0xFF202125, 0xFF7D828A);
  Recess(F, QRect(162, 59, 98, 44), 0xFF000000);
  for (int y : {67, 80, 93})
    for (int x = 184; x <= 257; x += 2) Px(F, x, y, kLcdDim);
  MicroText(F, 189, 107, "EQUALIZER", Shade(kEngrave, -28));
  // Transport tray under the spectrum.
  Fill(F, QRect(9, 93, 139, 20), 0xFF26282C);
  Edge(F, QRect(8, 92, 141, 22), 0xFF17181B, 0xFF6A6F77);
  // Captions for the balance and volume sliders.
  MicroText(F, 272, 55, "BAL", Shade(kEngrave, -28));
  MicroText(F, 290, 103, "VOL", Shade(kEngrave, -28));
  // Corner screws.
  for (QPoint P : {QPoint(5, 112), QPoint(152, 112), QPoint(303, 112)}) {
    Pattern(F, P.x(), P.y(), {".##.", "#++#", "####", ".##."}, 0xFF16171A, 0xFF7C8189);
  }
  return F;
}

// The LCD switch drawn inside the display: a rounded outline with a caption.
QImage LcdSwitch(int W, int H, const char* Text, bool Lit) {
  QImage I = Canvas(W, H, 0xFF000000);
  Px(I, 0, H - 1, kKey);
  const QRgb Ink = Lit ? kLitGreen : kLcdDim;
  HLine(I, 2, W - 3, 1, Ink);
  HLine(I, 2, W - 3, H - 2, Ink);
  VLine(I, 1, 2, H - 3, Ink);
  VLine(I, W - 2, 2, H - 3, Ink);
  if (Lit) Fill(I, QRect(3, 3, W - 6, H - 6), 0xFF0E2A16);
  const int TextW = MicroText(I, -100, 0, Text, Ink);
  MicroText(I, (W - TextW) / 2, (H - 5) / 2, Text, Lit ? kLitGreen : Shade(kLcdDim, 18));
  return I;
}

// Two overlapping rings, each lit or dim.
QImage ModePicture(bool Left, bool Right) {
  QImage I = Canvas(23, 10, 0xFF000000);
  const std::initializer_list<const char*> Ring = {"..####..", ".#....#.", "#......#", "#......#",
                                                   "#......#", "#......#", ".#....#.", "..####.."};
  // Dim rings first, so that a lit ring is whole where the two cross.
  if (!Left) Pattern(I, 4, 1, Ring, kLcdDim);
  if (!Right) Pattern(I, 11, 1, Ring, kLcdDim);
  if (Left) Pattern(I, 4, 1, Ring, kLitGreen);
  if (Right) Pattern(I, 11, 1, Ring, kLitGreen);
  return I;
}

QImage Thumb(int W, int H, bool Lit) {
  QImage T = Canvas(W, H);
  ButtonBody(T);
  const int C = W / 2;
  VLine(T, C, 2, H - 3, Lit ? kLitGreen : 0xFF1A1B1E);
  if (!Lit) VLine(T, C + 1, 2, H - 3, 0xFF7A7F87);
  return T;
}

// A recessed horizontal groove across a key-coloured strip.
QImage HGroove(int W, int H) {
  QImage T = Canvas(W, H);
  const int Y = H / 2 - 1;
  HLine(T, 1, W - 2, Y, 0xFF131416);
  HLine(T, 1, W - 2, Y + 1, 0xFF050606);
  HLine(T, 1, W - 2, Y + 2, 0xFF6F747C);
  Px(T, 0, Y + 1, 0xFF131416);
  Px(T, W - 1, Y + 1, 0xFF6F747C);
  return T;
}

QImage VolumeTrack() {
  QImage T = Canvas(15, 32);
  // A wedge that widens toward loud, in dim LCD bars, beside a groove for the thumb.
  for (int y = 1; y < 31; y += 2) {
    const int Len = 1 + (30 - y) / 7;
    HLine(T, 13 - Len + 1, 13, y, y < 12 ? kGlowGreen : kLcdDim);
  }
  VLine(T, 6, 1, 30, 0xFF131416);
  VLine(T, 7, 1, 30, 0xFF050606);
  VLine(T, 8, 1, 30, 0xFF6F747C);
  return T;
}

QImage BandTrack() {
  // Black is this track's transparent colour: only the groove and ticks are drawn.
  QImage T = Canvas(10, 35, 0xFF000000);
  for (int y = 2; y <= 32; ++y) Px(T, 4, y, y % 2 ? 0xFF173020 : 0xFF21452D);
  for (int y = 2; y <= 32; ++y) Px(T, 5, y, 0xFF0C180F);
  return T;
}

QImage BandThumb() {
  QImage T = Canvas(8, 5, 0xFF000000);
  Fill(T, QRect(0, 1, 8, 3), kGlowGreen);
  HLine(T, 1, 6, 0, kGlowGreen);
  HLine(T, 1, 6, 4, kGlowGreen);
  HLine(T, 1, 6, 2, kLitGreen);
  HLine(T, 1, 6, 1, 0xFF4FC46C);
  HLine(T, 1, 6, 3, 0xFF4FC46C);
  return T;
}

QImage WindowButton(bool Close) {
  QImage B = Canvas(9, 9);
  ButtonBody(B);
  if (Close)
    Pattern(B, 2, 2, {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"}, 0xFFE7ECF2);
  else
    HLine(B, 2, 6, 6, 0xFFE7ECF2);
  return B;
}

}  // namespace

std::vector<TArtEntry> PlayerArtwork() {
  const std::initializer_list<const char*> Prev = {"#....#...#", "#...##..##", "#..###.###", "#.########",
                                                  "#..###.###", "#...##..##", "#....#...#"};
  const std::initializer_list<const char*> Next = {"#...#....#", "##..##...#", "###.###..#", "########.#",
                                                  "###.###..#", "##..##...#", "#...#....#"};
  const std::initializer_list<const char*> Stop = {"#######", "#######", "#######", "#######", "#######", "#######", "#######"};
  const std::initializer_list<const char*> Eject = {"...#...", "..###..", ".#####.", "#######", ".......", "#######", "#######"};

  std::vector<TArtEntry> L;
  L.push_back({"font", Quantize565(LcdFontBitmap()), 16, true});
  L.push_back({"thumb", Thumb(9, 7, false), 32});
  L.push_back({"playlist shown", LcdSwitch(28, 16, "PL", true), 32});
  L.push_back({"face", Face(), 24});
  L.push_back({"mono", ModePicture(true, false), 24});
  L.push_back({"stereo", ModePicture(true, true), 24});
  L.push_back({"3D lit", LcdSwitch(25, 16, "3D", true), 32});
  L.push_back({"mode off", ModePicture(false, false), 24});
  L.push_back({"playlist hidden", LcdSwitch(28, 16, "PL", false), 32});
  L.push_back({"balance thumb", Thumb(5, 7, false), 32});
  L.push_back({"band thumb", BandThumb(), 24});
  L.push_back({"previous", SymbolButton(21, 16, Prev, slPlain), 32});
  L.push_back({"play lit", SymbolButton(22, 16, kPlay, slLitGreen, 1), 32});
  L.push_back({"pause lit", SymbolButton(22, 16, kPause, slLitAmber), 32});
  L.push_back({"stop", SymbolButton(22, 16, Stop, slPlain), 32});
  L.push_back({"next", SymbolButton(21, 16, Next, slPlain), 32});
  L.push_back({"add songs", SymbolButton(20, 16, Eject, slPlain), 32});
  L.push_back({"volume track", VolumeTrack(), 24});
  L.push_back({"balance track", [] {
                 QImage T = HGroove(21, 7);
                 VLine(T, 10, 0, 1, 0xFF8A8F97);
                 VLine(T, 10, 5, 6, 0xFF8A8F97);
                 return T;
               }(), 24});
  L.push_back({"progress track", HGroove(109, 7), 24});
  L.push_back({"band track", BandTrack(), 24});
  L.push_back({"play", SymbolButton(22, 16, kPlay, slPlain, 1), 32});
  L.push_back({"pause", SymbolButton(22, 16, kPause, slPlain), 32});
  L.push_back({"minimize", WindowButton(false), 32});
  L.push_back({"close", WindowButton(true), 32});
  L.push_back({"thumb lit", Thumb(9, 7, true), 32});
  L.push_back({"3D", LcdSwitch(25, 16, "3D", false), 32});
  return L;
}

}  // namespace art
