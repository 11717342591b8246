/*
 * Tests the bitmap slider with solid-colour tracks and thumbs: dragging, presses on the track,
 * thumb geometry, repaint suppression, range rules, logarithmic mapping, the cursor and state
 * glyphs. The fixture's list holds a 109 x 7 horizontal track with a 9 x 7 thumb at 0 and 1, and a
 * 10 x 35 vertical track with a 10 x 5 thumb at 2 and 3. MakeHorizontal and MakeBand select one
 * pair, set the bounds and range, and clear Events. Events records OnChange with the new position,
 * OnTrack and OnTrackEnd in order, so tests compare whole sequences.
 */
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "QtApp.h"
#include "SkinFixtures.h"
#include "skin/BitmapSlider.h"

namespace {

struct SliderTest : ::testing::Test {
  QApplication& App = TestApp();
  QWidget Window;
  TMMBitmapList List;
  TMMBitmapSlider* Slider = new TMMBitmapSlider(&Window);
  std::vector<std::string> Events;
  void SetUp() override {
    Window.resize(200, 200);
    List.Add(SolidBitmap(109, 7, qRgb(30, 30, 30)));  // horizontal track
    List.Add(SolidBitmap(9, 7, qRgb(0, 200, 0)));     // its thumb
    List.Add(SolidBitmap(10, 35, qRgb(0, 0, 0)));     // vertical track
    List.Add(SolidBitmap(10, 5, qRgb(220, 220, 0)));  // its thumb
    Slider->SetBitmapList(&List);
    Slider->OnChange = [this](TComponent*) { Events.push_back("change " + std::to_string(Slider->Position())); };
    Slider->OnTrack = [this](TComponent*) { Events.push_back("track"); };
    Slider->OnTrackEnd = [this](TComponent*) { Events.push_back("end"); };
    Window.show();
  }
  void MakeHorizontal(int Min, int Max) {
    Slider->SetBitmapIndex(0);
    Slider->SetBitmapThumbIndex(1);
    // The bounds match the track bitmap, so the slider is exactly one track in size.
    Slider->SetBounds(158, 49, 109, 7);
    Slider->SetMinMax(Min, Max);
    Events.clear();
  }
  void MakeBand() {
    Slider->SetOrientation(orVertical);
    Slider->SetBitmapIndex(2);
    Slider->SetBitmapThumbIndex(3);
    Slider->SetBounds(186, 63, 10, 35);
    // A band from -16 to 16: 32 steps over the vertical track.
    Slider->SetMinMax(-16, 16);
    Slider->SetPosition(0);
    Events.clear();
  }
  QPoint ThumbCentre() const { return Slider->ThumbRect().center(); }
};

TEST_F(SliderTest, DraggingPastTheEndStopsThereWithOneChange) {
  MakeBand();
  const QPoint Start = ThumbCentre();
  QTest::mousePress(Slider, Qt::LeftButton, {}, Start);
  EXPECT_TRUE(Slider->Dragging());
  // Every move lies past the top, so the position stops at 16 after the first and the later moves
  // add no events.
  for (int Up = 40; Up <= 200; Up += 40) QTest::mouseMove(Slider, Start - QPoint(0, Up));
  QTest::mouseRelease(Slider, Qt::LeftButton, {}, Start - QPoint(0, 200));
  EXPECT_EQ(Slider->Position(), 16);
  EXPECT_EQ(Events, (std::vector<std::string>{"change 16", "track", "end"}));
  // 2 is the margin left free at each end of the track.
  EXPECT_EQ(Slider->ThumbRect().top(), 2) << "at the top, one margin in";
}

TEST_F(SliderTest, DraggingMovesByTheFreeLength) {
  MakeBand();
  // Free length 35 - 5 - 2 * 2 = 26 pixels for 32 steps.
  const QPoint Start = ThumbCentre();
  QTest::mousePress(Slider, Qt::LeftButton, {}, Start);
  // 13 pixels is half the 26 free ones, so 13 * 32 / 26 = 16 steps up from 0.
  QTest::mouseMove(Slider, Start - QPoint(0, 13));
  EXPECT_EQ(Slider->Position(), 16);
  QTest::mouseMove(Slider, Start + QPoint(0, 1));
  EXPECT_EQ(Slider->Position(), -1);  // round(-32 / 26) = -1
  // The same point again changes nothing, so no further change or track event appears before the
  // end.
  QTest::mouseMove(Slider, Start + QPoint(0, 1));
  QTest::mouseRelease(Slider, Qt::LeftButton, {}, Start + QPoint(0, 1));
  EXPECT_EQ(Events, (std::vector<std::string>{"change 16", "track", "change -1", "track", "end"}));
}

// Setting the position from code fires OnChange only when the value changes and never OnTrack;
// 5000 is clamped to the maximum of 1000.
TEST_F(SliderTest, PositionFromCodeChangesButNeverTracks) {
  MakeHorizontal(0, 1000);
  Slider->SetPosition(500);
  Slider->SetPosition(500);
  Slider->SetPosition(5000);
  EXPECT_EQ(Slider->Position(), 1000);
  EXPECT_EQ(Events, (std::vector<std::string>{"change 500", "change 1000"}));
}

// A press and release on the thumb without moving fires nothing at all.
TEST_F(SliderTest, PressOnTheThumbWithoutMovingTracksNothing) {
  MakeHorizontal(0, 1000);
  Slider->SetPosition(300);
  Events.clear();
  QTest::mousePress(Slider, Qt::LeftButton, {}, ThumbCentre());
  QTest::mouseRelease(Slider, Qt::LeftButton, {}, ThumbCentre());
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(Slider->Position(), 300);
}

TEST_F(SliderTest, PressOnTheTrackJumpsThenTracksAndEndsOnRelease) {
  MakeHorizontal(0, 1000);
  // (54 - 9 div 2) / (109 - 9) * 1000 = 500
  QTest::mousePress(Slider, Qt::LeftButton, {}, QPoint(54, 3));
  EXPECT_FALSE(Slider->Dragging());
  QTest::mouseRelease(Slider, Qt::LeftButton, {}, QPoint(54, 3));
  // x = 108 lies past the thumb's last centre, so the jump is clamped to 1000.
  QTest::mouseClick(Slider, Qt::LeftButton, {}, QPoint(108, 3));
  EXPECT_EQ(Events, (std::vector<std::string>{"change 500", "track", "end", "change 1000", "track", "end"}));
  Slider->SetOrientation(orVertical);
  Slider->SetBitmapIndex(2);
  Slider->SetBitmapThumbIndex(3);
  Slider->SetBounds(0, 0, 10, 35);
  Slider->SetMinMax(-16, 16);
  // (35 - 10 - (5 - 2)) / 30 * 32 - 16 = 7.47
  QTest::mouseClick(Slider, Qt::LeftButton, {}, QPoint(4, 10));
  EXPECT_EQ(Slider->Position(), 7);
}

// Free length 109 - 9 - 2 * 2 = 96 matches the 0..96 range one pixel per step, so position 48 puts
// the thumb at 2 + 48 = 50.
TEST_F(SliderTest, ThumbGeometryKeepsTheMargins) {
  MakeHorizontal(0, 96);
  const struct { int Position, X; } Cases[] = {{0, 2}, {48, 50}, {96, 98}};
  for (const auto& C : Cases) {
    Slider->SetPosition(C.Position);
    EXPECT_EQ(Slider->ThumbRect(), QRect(C.X, 0, 9, 7)) << C.Position;
  }
  MakeBand();
  // Vertically the maximum sits at the top: 16 gives y 2, -16 gives 35 - 5 - 2 = 28, and 0 gives
  // the middle, 15.
  const struct { int Position, Y; } Vertical[] = {{-16, 28}, {0, 15}, {16, 2}};
  for (const auto& C : Vertical) {
    Slider->SetPosition(C.Position);
    EXPECT_EQ(Slider->ThumbRect(), QRect(0, C.Y, 10, 5)) << C.Position;
  }
}

// A song's position moves the progress slider twenty times a second by milliseconds; only a move
// the thumb can show is worth a repaint, unless a handler picks the glyphs from the value.
TEST_F(SliderTest, RepaintsOnlyWhenThePictureChanges) {
  struct TPaintCounter : QObject {
    int Paints = 0;
    // Counts paint events and returns false so the slider still receives them.
    bool eventFilter(QObject*, QEvent* Event) override {
      if (Event->type() == QEvent::Paint) ++Paints;
      return false;
    }
  } Counter;
  // 180000 ms over 96 free pixels is 1875 ms per pixel, so 50 to 10000 ms moves the thumb 10000 /
  // 1875 = 5 whole pixels.
  MakeHorizontal(0, 180000);  // a three-minute song on 96 free pixels
  Slider->installEventFilter(&Counter);
  // Flushes paints pending from setup so they are not counted.
  QCoreApplication::processEvents();
  const auto Play = [&](int From, int To) {
    Counter.Paints = 0;
    int Moves = 0;
    for (int Ms = From; Ms <= To; Ms += 50) {
      const int X = Slider->ThumbRect().x();
      Slider->SetPosition(Ms);
      // The comparison adds 1 only when the thumb's x changed.
      Moves += Slider->ThumbRect().x() != X;
      QCoreApplication::processEvents();
    }
    return Moves;
  };
  const int Moves = Play(50, 10000);
  EXPECT_EQ(Moves, 5);
  EXPECT_EQ(Counter.Paints, Moves);
  // Positions 50 to 10000 in steps of 50 are 200 values, each one reported.
  EXPECT_EQ(Events.size(), 200u) << "every position is still reported";

  // Once a handler picks the glyph, every position repaints: 10050 to 11000 in steps of 50 is 20.
  Slider->OnGetGlyphIndex = [](TComponent*, int& Index) { Index = 0; };
  Play(10050, 11000);
  EXPECT_EQ(Counter.Paints, 20);
}

// A maximum at or below the minimum becomes minimum + 1, so (10, 5) gives 11 and the position 80
// is clamped to 11; later range changes clamp the position only when it falls outside.
TEST_F(SliderTest, RangeNeverCollapsesAndChangesKeepThePosition) {
  MakeHorizontal(0, 100);
  Slider->SetPosition(80);
  Slider->SetMinMax(10, 5);
  EXPECT_EQ(Slider->MaxValue(), 11);
  EXPECT_EQ(Slider->Position(), 11);
  Slider->SetMinValue(-40);
  EXPECT_EQ(Slider->Position(), 11);
  Slider->SetMaxValue(0);
  EXPECT_EQ(Slider->Position(), 0);
  EXPECT_EQ(Slider->MinValue(), -40);
}

TEST_F(SliderTest, LogarithmicPositionsMapThroughDecibels) {
  MakeHorizontal(0, 32768);
  Slider->SetLogarithmic(true);
  // R is the range and S the decibel span; RawPosition is expected at R * (20 log10(p / R) + S) /
  // S, clamped at 0.
  const double R = 32768, S = 24;
  const struct { int Position; } Cases[] = {{32768}, {16384}, {8192}, {1000}, {100}};
  for (const auto& C : Cases) {
    Slider->SetPosition(C.Position);
    // 16384 gives 20 log10(0.5) = -6.02 dB, and 32768 * 17.98 / 24 = 24548; 1000 and 100 lie below
    // -24 dB (-30.3 and -50.3) and clamp to raw 0, which reads back as 0.
    const int Raw = static_cast<int>(std::max(0.0, std::nearbyint(R * (20 * std::log10(C.Position / R) + S) / S)));
    EXPECT_EQ(Slider->RawPosition(), Raw) << C.Position;
    const int Back = static_cast<int>(std::nearbyint(R * std::pow(10.0, (Raw * S / R - S) / 20)));
    EXPECT_EQ(Slider->Position(), Raw == 0 ? 0 : Back) << C.Position;
  }
  // Mapping back from the rounded raw value only comes within 2 of 16384.
  Slider->SetPosition(16384);
  EXPECT_NEAR(Slider->Position(), 16384, 2);
  Slider->SetPosition(0);
  EXPECT_EQ(Slider->RawPosition(), 0);
  EXPECT_EQ(Slider->Position(), 0);
  Slider->SetMinMax(-10, 10);
  Slider->SetPosition(-5);
  // With a negative position there is no logarithm to take, so the raw value is expected at the
  // minimum, -10.
  EXPECT_EQ(Slider->RawPosition(), -10) << "no logarithm of a negative value";
  Slider->SetSensitivity(-200);
  // Sensitivity below -96 is clamped to -96.
  EXPECT_EQ(Slider->Sensitivity(), -96);
}

// The pointing hand shows only during the drag and the arrow comes back on release.
TEST_F(SliderTest, HandCursorShowsOnlyWhileDragging) {
  MakeHorizontal(0, 100);
  Slider->SetHandCursor(true);
  QTest::mousePress(Slider, Qt::LeftButton, {}, ThumbCentre());
  EXPECT_EQ(Slider->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseRelease(Slider, Qt::LeftButton, {}, ThumbCentre());
  EXPECT_EQ(Slider->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SliderTest, TrackAndThumbAreDrawnWithTheirStates) {
  MakeBand();
  // The thumb becomes a 30 x 5 strip of three 10 x 5 glyphs, with the middle glyph (x 10 to 19)
  // painted blue.
  List.Put(3, std::make_unique<TBitmap>(SolidBitmap(30, 5, qRgb(220, 220, 0))));
  for (int x = 10; x < 20; ++x)
    for (int y = 0; y < 5; ++y) List.Get(3)->SetPixel(x, y, qRgb(0, 0, 250));
  Slider->SetNumThumbGlyphs(3);
  Slider->SetTransparentColor(clBlack);
  const QImage Normal = Slider->grab().toImage();
  // At position 0 the thumb covers y 15 to 19, so (5, 17) samples its first glyph; disabled, the
  // blue second glyph is expected there instead.
  EXPECT_EQ(Normal.pixel(5, 17), qRgb(220, 220, 0));
  Slider->setEnabled(false);
  EXPECT_EQ(Slider->grab().toImage().pixel(5, 17), qRgb(0, 0, 250));
}

}  // namespace
