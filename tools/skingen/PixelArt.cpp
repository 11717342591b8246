/*
 * Low-level drawing helpers that write pixels one at a time into RGB32 images. They clip to the
 * image and force full alpha on every write. Lines, edges, recesses and button bodies are all
 * built from Px or Fill. BrushedMetal lays seeded noise over a Mix gradient through Shade, and
 * Pattern turns character rows into pixels. Quantize565 rounds a finished image to 16-bit colours.
 */
#include "PixelArt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace art {

QImage Canvas(int W, int H, QRgb Fill) {
  QImage Image(W, H, QImage::Format_RGB32);
  Image.fill(Fill);
  return Image;
}

void Px(QImage& Image, int X, int Y, QRgb Colour) {
  // Writes outside the image are dropped, and the alpha byte is forced to opaque whatever Colour
  // carries.
  if (Image.rect().contains(X, Y)) Image.setPixel(X, Y, Colour | 0xFF000000u);
}

void Fill(QImage& Image, const QRect& Area, QRgb Colour) {
  // The area is clipped first, so it may hang past any edge; right() and bottom() are inclusive,
  // hence the <= loops.
  const QRect R = Area.intersected(Image.rect());
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x) Image.setPixel(x, y, Colour | 0xFF000000u);
}

void HLine(QImage& Image, int X1, int X2, int Y, QRgb Colour) {
  for (int x = X1; x <= X2; ++x) Px(Image, x, Y, Colour);
}

void VLine(QImage& Image, int X, int Y1, int Y2, QRgb Colour) {
  for (int y = Y1; y <= Y2; ++y) Px(Image, X, y, Colour);
}

void Edge(QImage& Image, const QRect& Area, QRgb TopLeft, QRgb BottomRight) {
  // The top and left lines are drawn first and the bottom and right ones start one pixel in, so
  // only the bottom-right corner takes BottomRight.
  HLine(Image, Area.left(), Area.right(), Area.top(), TopLeft);
  VLine(Image, Area.left(), Area.top(), Area.bottom(), TopLeft);
  HLine(Image, Area.left() + 1, Area.right(), Area.bottom(), BottomRight);
  VLine(Image, Area.right(), Area.top() + 1, Area.bottom(), BottomRight);
}

QRgb Mix(QRgb A, QRgb B, double T) {
  // T = 0 gives A and T = 1 gives B; halfway from black to white each channel is 127.5, rounded to
  // 128.
  auto C = [T](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * T)); };
  return qRgb(C(qRed(A), qRed(B)), C(qGreen(A), qGreen(B)), C(qBlue(A), qBlue(B)));
}

QRgb Shade(QRgb Colour, int Delta) {
  auto C = [Delta](int v) { return std::clamp(v + Delta, 0, 255); };
  return qRgb(C(qRed(Colour)), C(qGreen(Colour)), C(qBlue(Colour)));
}

namespace {

// A small deterministic generator, so the artwork is the same on every build.
struct TNoise {
  std::uint32_t State;
  explicit TNoise(std::uint32_t Seed) : State(Seed * 2654435761u + 1) {}
  double Next() {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return (State & 0xFFFF) / 65535.0 * 2 - 1;
  }
};

}  // namespace

void BrushedMetal(QImage& Image, const QRect& Area, QRgb Top, QRgb Bottom, std::uint32_t Seed, bool Wrap) {
  const int W = Area.width(), H = Area.height();
  TNoise Noise(Seed);
  // Streaks: noise smoothed along each row, plus a slow per-row variation.
  std::vector<double> Row(W), Raw(W), RowLevel(H);
  // All row levels are drawn before any streak noise, so the result depends on this order of Next
  // calls as well as on Seed, W and H.
  for (int y = 0; y < H; ++y) RowLevel[y] = Noise.Next() * 2.2;
  // For tiles the last row's level is the mean of the row above it and row 0, so the bottom edge
  // meets the top without a step.
  if (Wrap && H > 1) RowLevel[H - 1] = (RowLevel[H - 2] + RowLevel[0]) / 2;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) Raw[x] = Noise.Next();
    for (int x = 0; x < W; ++x) {
      double Sum = 0;
      for (int k = -4; k <= 4; ++k) {
        int i = x + k;
        // A nine-wide box filter: with Wrap, x = 0 and k = -4 in a 64-wide area reads Raw[60];
        // otherwise the index is clamped to the row's ends.
        i = Wrap ? (i + W) % W : std::clamp(i, 0, W - 1);
        Sum += Raw[i];
      }
      // The average lies in -1..1, so streaks span about ±6.5 levels; with a row level of up to
      // ±2.2, a pixel moves at most about 9 levels.
      Row[x] = Sum / 9 * 6.5;
    }
    // Tiles take the midpoint colour on every row, so there is no gradient to break at the seam.
    const double T = H > 1 && !Wrap ? static_cast<double>(y) / (H - 1) : 0.5;
    const QRgb Base = Mix(Top, Bottom, T);
    for (int x = 0; x < W; ++x) {
      const int Delta = static_cast<int>(std::lround(Row[x] + RowLevel[y]));
      Px(Image, Area.left() + x, Area.top() + y, Shade(Base, Delta));
    }
  }
}

void Pattern(QImage& Image, int X, int Y, std::initializer_list<const char*> Rows, QRgb Ink, QRgb Accent) {
  int y = Y;
  for (const char* Row : Rows) {
    for (int x = 0; Row[x]; ++x) {
      if (Row[x] == '#') Px(Image, X + x, y, Ink);
      if (Row[x] == '+' && Accent) Px(Image, X + x, y, Accent);
    }
    ++y;
  }
}

void EmbossedPattern(QImage& Image, int X, int Y, std::initializer_list<const char*> Rows, QRgb Ink, QRgb Shadow) {
  // Both passes draw '#' and '+' alike, leaving a one-pixel dark fringe down and to the right.
  Pattern(Image, X + 1, Y + 1, Rows, Shadow, Shadow);
  Pattern(Image, X, Y, Rows, Ink, Ink);
}

void ButtonBody(QImage& Image, bool Sunken) {
  const int W = Image.width(), H = Image.height();
  // Keying the whole image first leaves the four corner pixels in kKey, because the outline below
  // skips them.
  Image.fill(kKey);
  for (int y = 1; y < H - 1; ++y) {
    // T runs from 0 on row 1 to 1 on row H - 2; for H = 25, row 23 gives 22 / 22. The max keeps H
    // = 3 from dividing by zero.
    const double T = static_cast<double>(y - 1) / std::max(H - 3, 1);
    const QRgb C = Sunken ? Mix(0xFF2A2C30, 0xFF3E4147, T) : Mix(0xFF5E626A, 0xFF2E3034, T);
    HLine(Image, 1, W - 2, y, C);
  }
  // Outline with cut corners, then a light rim above and a dark one below.
  HLine(Image, 1, W - 2, 0, 0xFF0D0E10);
  HLine(Image, 1, W - 2, H - 1, 0xFF0D0E10);
  VLine(Image, 0, 1, H - 2, 0xFF0D0E10);
  VLine(Image, W - 1, 1, H - 2, 0xFF0D0E10);
  if (!Sunken) {
    HLine(Image, 2, W - 3, 1, 0xFF8C919A);
    VLine(Image, 1, 2, H - 3, 0xFF6A6F77);
    HLine(Image, 2, W - 3, H - 2, 0xFF1E2023);
    VLine(Image, W - 2, 2, H - 3, 0xFF25272B);
  } else {
    HLine(Image, 1, W - 2, 1, 0xFF151619);
    VLine(Image, 1, 1, H - 2, 0xFF1B1C1F);
  }
}

void Recess(QImage& Image, const QRect& Outer, QRgb Inside) {
  Fill(Image, Outer.adjusted(1, 1, -1, -1), Inside);
  Edge(Image, Outer, 0xFF141518, 0xFF70757D);
}

QImage Quantize565(const QImage& Image) {
  QImage Result = Image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < Result.height(); ++y)
    for (int x = 0; x < Result.width(); ++x) {
      const QRgb P = Result.pixel(x, y);
      // Keeps the top 5, 6 and 5 bits and copies their high bits into the low ones, so 255 stays
      // 255. Red 200 becomes 25, then 200 | 6 = 206; green 200 becomes 50, then 200 | 3 = 203.
      const int R = qRed(P) >> 3, G = qGreen(P) >> 2, B = qBlue(P) >> 3;
      Result.setPixel(x, y, qRgb((R << 3) | (R >> 2), (G << 2) | (G >> 4), (B << 3) | (B >> 2)));
    }
  return Result;
}

}  // namespace art
