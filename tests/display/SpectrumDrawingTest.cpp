#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cmath>

#include "SpectrumSignals.h"
#include "display/SpectrumRenderer.h"

namespace {

constexpr int kW = 128;
constexpr int kH = 69;

// The player's display: 128 x 69, 16-bit stereo at 44.1 kHz, with its stored settings.
void PlayerSettings(TSpectrumRenderer& s) {
  s.SetArea(kW, kH);
  s.SetMode(mStereo);
  s.SetBitLength(b16Bit);
  s.SetSampleRate(44100);
  s.SetGain(sg6db);
  s.SetDecayMode(dmStepUp);
  s.SetDecay(6);
  s.SetVerticalScale(18);
  s.SetFrequencyScale(2);
  s.SetPeakDelay(10);
  s.SetPeakSpeed(1);
  s.SetBar1Color(clLime);
  s.SetBar2Color(clYellow);
  s.SetInactive1Color(clBlack);
  s.SetInactive2Color(clBlack);
  s.SetInactive3Color(clBlack);
  s.SetPoint1(30);
  s.SetPoint2(60);
  s.SetInactiveDoted(true);
}

// A fixed programme: a falling set of partials with one tone sweeping upward, then a quieter
// tail so that the bar kinds show held peaks above the decaying levels.
std::vector<std::vector<int16_t>> Programme() {
  std::vector<std::vector<int16_t>> frames;
  for (int f = 0; f < 12; ++f) {
    std::vector<int16_t> frame(2 * 128, 0);
    const double gain = f < 8 ? 1.0 : 0.35;
    const int partials[] = {2, 5, 9, 14, 3 + 2 * f};
    const double amps[] = {5000, 3200, 2000, 900, 2600};
    for (int p = 0; p < 5; ++p) {
      const auto sine = BinSine(128, 2, {partials[p], partials[p] + (p == 4 ? 1 : 0)}, amps[p] * gain);
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<int16_t>(frame[i] + sine[i]);
    }
    frames.push_back(frame);
  }
  return frames;
}

QImage Render(TMMSpectrumKind kind, bool defaultInactiveColors = false) {
  TSpectrumRenderer s(nullptr, false);
  PlayerSettings(s);
  s.SetKind(kind);
  if (defaultInactiveColors) {  // the player's unlit spots are black on black
    s.SetInactive1Color(clTeal);
    s.SetInactive2Color(clTeal);
    s.SetInactive3Color(clMaroon);
  }
  if (kind == skLines) {
    QImage background(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) background.setPixel(x, y, qRgb(0, 0, 30 + y));
    s.SetBackGroundDIB(background);
    s.SetUseBackGroundDIB(true);
  }
  for (const auto& frame : Programme()) s.RefreshPCMData(frame.data());
  return s.Frame();
}

int CountDifferences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
  return n;
}

QRgb Rgb(TColor c) { return ColorToRgb(c) & 0xFFFFFF; }
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

}  // namespace

TEST(SpectrumDrawing, SpotGeometryAndZoneThresholds) {
  TSpectrumRenderer s(nullptr, false);
  PlayerSettings(s);
  const struct { TMMSpectrumKind kind; int t1, t2; } cases[] = {
      {skBars, 10, 21}, {skPeaks, 10, 21}, {skLines, 21, 41}, {skVLines, 21, 41}, {skDots, 48, 28}, {skScroll, 7, 14}};
  for (const auto& c : cases) {
    s.SetKind(c.kind);
    EXPECT_EQ(s.NumSpots(), 35);
    EXPECT_EQ(s.Threshold1(), c.t1) << "kind " << c.kind;
    EXPECT_EQ(s.Threshold2(), c.t2) << "kind " << c.kind;
  }
  s.SetSpotHeight(2);
  s.SetSpotSpace(2);
  EXPECT_EQ(s.NumSpots(), 17);  // (69 + 2) / 4
  s.SetSpotHeight(24);          // above H / 3: ignored
  EXPECT_EQ(s.SpotHeight(), 2);
}

// The pictures live beside this file. To renew them after a deliberate change of the
// drawing, run the suite with TARQ_UPDATE_REFERENCE_IMAGES=1 and look at every one of them.
TEST(SpectrumDrawing, EveryKindMatchesItsReferenceImage) {
  const QString folder = QString(TARQ_SOURCE_DIR) + "/tests/display/reference";
  const bool update = qEnvironmentVariableIsSet("TARQ_UPDATE_REFERENCE_IMAGES");
  const struct { TMMSpectrumKind kind; const char* name; bool unlit; } kinds[] = {
      {skDots, "dots", false},   {skLines, "lines", false}, {skVLines, "vlines", false},
      {skBars, "bars", false},   {skPeaks, "peaks", false}, {skScroll, "scroll", false},
      {skBars, "bars-unlit", true}};
  for (const auto& k : kinds) {
    const QImage actual = Render(k.kind, k.unlit);
    const QString path = folder + "/spectrum-" + k.name + ".png";
    if (update) {
      QDir().mkpath(folder);
      ASSERT_TRUE(actual.save(path)) << path.toStdString();
      continue;
    }
    const QImage expected(path);
    ASSERT_FALSE(expected.isNull()) << "missing " << path.toStdString();
    const int differences = CountDifferences(actual, expected);
    if (differences != 0) actual.save(QString("spectrum-%1-actual.png").arg(k.name));
    EXPECT_EQ(differences, 0) << k.name << ": the actual picture was written to the test's working folder";
  }
}

TEST(SpectrumDrawing, ScrollMovesDownTwoRowsAndAFullRepaintClears) {
  TSpectrumRenderer s(nullptr, false);
  PlayerSettings(s);
  s.SetKind(skScroll);
  const auto frames = Programme();
  for (int i = 0; i < 4; ++i) s.RefreshPCMData(frames[i].data());
  const QImage before = s.Frame();
  s.RefreshPCMData(frames[4].data());
  const QImage after = s.Frame();
  // The new line lives in the top third; everything below it is the old picture, two rows on.
  const int lineArea = kH - (kH - kH / 3) + 1;
  int lit = 0;
  for (int y = lineArea + 2; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(At(after, x, y), At(before, x, y - 2)) << x << "," << y;
      lit += At(after, x, y) != Rgb(clBlack);
    }
  EXPECT_GT(lit, 50);
  s.DrawSpectrum(true);
  const QImage cleared = s.Frame();
  for (int y = lineArea; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(At(cleared, x, y), Rgb(clBlack)) << x << "," << y;
}

TEST(SpectrumDrawing, ValuesAboveTheTopStayInside) {
  // VerticalScale 1 drives the loud bin far above the top of the area.
  // Bin 10 covers columns 40 ... 43; the line kinds pass through the middle, column 42.
  const struct { TMMSpectrumKind kind; int column; } cases[] = {{skBars, 41}, {skDots, 41}, {skLines, 42}};
  for (const auto& c : cases) {
    TSpectrumRenderer s(nullptr, false);
    PlayerSettings(s);
    s.SetInactiveDoted(false);
    s.SetKind(c.kind);
    s.SetVerticalScale(1);
    const auto block = BinSine(128, 2, {10}, 30000);
    s.RefreshPCMData(block.data());
    const QImage image = s.Frame();
    const int column = c.column;
    EXPECT_EQ(At(image, column, 0), Rgb(clRed)) << "kind " << c.kind;
    if (c.kind == skBars) {
      for (int spot = 1; spot <= 35; ++spot)
        EXPECT_NE(At(image, column, kH - 1 - 2 * (spot - 1)), Rgb(clBlack)) << "spot " << spot;
    }
  }
}

TEST(SpectrumDrawing, BarWidthAndSpace) {
  // Runs are 4 columns wide. Space 1 takes one column off the right; Space 5 is wider than
  // the run, which is then drawn at its full width.
  const struct { int space; int firstLit, lastLit; } cases[] = {{1, 40, 42}, {2, 41, 42}, {5, 40, 43}};
  for (const auto& c : cases) {
    TSpectrumRenderer s(nullptr, false);
    PlayerSettings(s);
    s.SetKind(skBars);
    s.SetSpace(c.space);
    s.SetDrawInactive(false);
    s.SetWindow(fwRectangular);  // a bin-centred sine then leaks into no other bin
    s.SetGain(sgNone);
    const auto block = BinSine(128, 2, {10}, 30000);
    s.RefreshPCMData(block.data());
    const QImage image = s.Frame();
    for (int x = 39; x <= 44; ++x) {
      const bool lit = At(image, x, kH - 1) != Rgb(clBlack);
      EXPECT_EQ(lit, x >= c.firstLit && x <= c.lastLit) << "space " << c.space << " column " << x;
    }
  }
}

TEST(SpectrumDrawing, PeaksHoldThenFallOneStepPerTick) {
  TSpectrumRenderer s(nullptr, false);
  PlayerSettings(s);
  s.SetKind(skPeaks);
  s.SetDecayMode(dmNone);
  s.SetDrawInactive(false);
  const auto loud = BinSine(128, 2, {10}, 12000);
  const std::vector<int16_t> silence(256, 0);
  s.RefreshPCMData(loud.data());
  const TDrawVal run = s.DrawArray()[10];
  ASSERT_GT(run.Peak, 3);
  EXPECT_EQ(run.PeakTime, 21);
  // Level 0 now: only the peak spot shows.
  s.RefreshPCMData(silence.data());
  QImage image = s.Frame();
  const int peakRow = kH - 1 - 2 * (run.Peak - 1);
  EXPECT_NE(At(image, 41, peakRow), Rgb(clBlack));
  for (int y = peakRow + 1; y < kH; ++y) EXPECT_EQ(At(image, 41, y), Rgb(clBlack)) << y;
  for (int tick = 0; tick < 20; ++tick) s.PeakTick();
  EXPECT_EQ(s.DrawArray()[10].Peak, run.Peak);  // held for 0.5 s
  s.PeakTick();
  EXPECT_EQ(s.DrawArray()[10].Peak, run.Peak - 1);
  s.PeakTick();
  EXPECT_EQ(s.DrawArray()[10].Peak, run.Peak - 2);
  s.SetPeakSpeed(0);  // clears the peaks; the next one vanishes after its hold
  s.RefreshPCMData(loud.data());
  for (int tick = 0; tick < 20; ++tick) s.PeakTick();
  EXPECT_EQ(s.DrawArray()[10].Peak, run.Peak);
  s.PeakTick();
  EXPECT_EQ(s.DrawArray()[10].Peak, 0);
}

TEST(SpectrumDrawing, DisabledControlShowsFlatValuesInTheInactiveColour) {
  TSpectrumRenderer s(nullptr, false);
  s.SetArea(kW, kH);
  s.SetKind(skLines);
  s.SetEnabled(false);
  s.DrawSpectrum(true);
  const QImage image = s.Frame();
  for (int x = 0; x < kW; ++x) EXPECT_EQ(At(image, x, kH - 1), Rgb(clTeal)) << x;
}

TEST(SpectrumDrawing, CustomBarDrawingReplacesTheSpots) {
  TSpectrumRenderer s(nullptr, false);
  PlayerSettings(s);
  s.SetKind(skBars);
  int bars = 0, clears = 0, highest = 0;
  QRect widest;
  s.OnClearBackground = [&](TComponent*, QImage& canvas, const QRect& rect) {
    ++clears;
    canvas.fill(Qt::blue);
    EXPECT_EQ(rect, QRect(0, 0, kW, kH));
  };
  s.OnDrawBar = [&](TComponent*, QImage&, int32_t, int32_t level, const QRect& rect) {
    ++bars;
    highest = std::max(highest, level);
    if (rect.width() > widest.width()) widest = rect;
  };
  const auto block = BinSine(128, 2, {10}, 30000);
  s.SetVerticalScale(100);
  s.RefreshPCMData(block.data());
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(bars, 32);              // one call per run
  EXPECT_GT(highest, 35);           // levels are pixels now, not spots
  EXPECT_EQ(widest.width(), 4);
  EXPECT_EQ(At(s.Frame(), 0, 0), qRgb(0, 0, 255) & 0xFFFFFF);
}
