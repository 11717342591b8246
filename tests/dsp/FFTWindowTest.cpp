/*
 * Checks window weights at points where they can be worked by hand, the symmetry of the cosine and
 * Gaussian windows, the rounding in the fixed-point table where 32767 stands for 1.0, and how
 * applying a window changes integer and float samples. The table and apply calls take an order
 * rather than a length: 6 fills 64 entries and 3 fills 8.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/FFTWindow.h"

TEST(FFTWindow, WeightsAtTheirDefiningPoints) {
  struct Case {
    int32_t window;
    int32_t i, n;
    double want;
  };
  // Hamming at 0 is 0.54 - 0.46 = 0.08; Welch at 0 of 8 is 1 - (4 / 4.5)^2; ids 7 and -1 fall back
  // to a weight of 1.
  const Case cases[] = {
      {fwRectangular, 3, 8, 1.0},
      {fwHamming, 0, 8, 0.08},
      {fwHamming, 4, 8, 1.0},
      {fwHanning, 0, 8, 0.0},
      {fwHanning, 2, 8, 0.5},
      {fwHanning, 4, 8, 1.0},
      {fwBlackman, 0, 8, 0.0},
      {fwBlackman, 4, 8, 1.0},
      {fwGaussian, 0, 64, std::exp(-5.0)},
      {fwGaussian, 32, 64, 1.0},
      // Welch and Parzen divide by n + 1, so neither reaches 0 at the first sample.
      {fwWelch, 0, 8, 1 - (8.0 / 9) * (8.0 / 9)},
      {fwWelch, 4, 8, 1.0},
      {fwParzen, 0, 8, 1 - 8.0 / 9},
      {fwParzen, 6, 8, 1 - 4.0 / 9},
      {7, 2, 8, 1.0},
      {-1, 2, 8, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CalcWindowFunc(c.window, c.i, c.n), c.want, 1e-7) << c.window << " i=" << c.i;
}

TEST(FFTWindow, PeriodicCosineWindowsAreSymmetricAboutTheMiddle) {
  // Periodic means w(i) = w(n - i), so the symmetry is about n/2 (16 here), not (n - 1)/2.
  for (int32_t w : {fwHamming, fwHanning, fwBlackman, fwGaussian})
    for (int32_t i = 1; i < 16; ++i)
      EXPECT_NEAR(CalcWindowFunc(w, i, 32), CalcWindowFunc(w, 32 - i, 32), 1e-6) << w << " " << i;
}

TEST(FFTWindow, IntegerTableIsFixedPointWithRounding) {
  int32_t table[4097];
  GenWindowTableInt(table, fwRectangular, 6);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(table[i], 32767);
  GenWindowTableInt(table, fwHanning, 3);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[2], 16384);  // 0.5 * 32767 + 0.5 rounds up
  EXPECT_EQ(table[4], 32767);
}

// The Hanning weight at i = 1 of 8 is 0.5 - 0.5 cos(pi/4), about 0.1464, so -1001 scales to
// -146.6, which truncates to -146 rather than the floor of -147; 1001 * 0.5 = 500.5 gives 500.
TEST(FFTWindow, ApplyingTruncatesIntegersAndScalesFloats) {
  int32_t ints[4097];
  float floats[4097], weights[4097];
  for (int i = 0; i < 8; ++i) {
    ints[i] = i % 2 ? -1001 : 1001;
    floats[i] = 2.0f;
  }
  CalcWindowInt(ints, fwHanning, 3);
  CalcWindowFloat(floats, fwHanning, 3);
  GenWindowTableFloat(weights, fwHanning, 3);
  EXPECT_EQ(ints[0], 0);
  EXPECT_EQ(ints[1], static_cast<int32_t>(-1001 * weights[1]));  // toward zero, not floor
  EXPECT_EQ(ints[1], -146);
  EXPECT_EQ(ints[2], 500);
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(floats[i], 2.0f * weights[i]);
}
