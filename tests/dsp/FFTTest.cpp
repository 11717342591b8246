/*
 * Checks the complex and real FFTs against a double-precision direct DFT and against hand-derived
 * results for small inputs. It also covers the table contents, the meaning of the direction
 * argument, out-of-range orders and null arguments. CplxHandle and RealHandle pair each Init call
 * with its Done call, so an ASSERT that leaves a test early still releases the handle. Accuracy is
 * measured as the worst error relative to the reference RMS, bounded by 2e-7 per pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <vector>

#include "dsp/FFT.h"
#include "RandomSignal.h"

namespace {

using Complex = std::complex<double>;

// Plain O(n^2) sum in double; sign -1 gives the forward transform, +1 the unscaled inverse.
std::vector<Complex> DirectDFT(const std::vector<Complex>& x, int sign) {
  const size_t n = x.size();
  std::vector<Complex> out(n);
  for (size_t k = 0; k < n; ++k) {
    Complex sum = 0;
    for (size_t t = 0; t < n; ++t) {
      // Reduce k*t mod n first so the angle stays exact for large n.
      const double angle = sign * 2.0 * M_PI * static_cast<double>((k * t) % n) / n;
      sum += x[t] * Complex(std::cos(angle), std::sin(angle));
    }
    out[k] = sum;
  }
  return out;
}

std::vector<Complex> ToDouble(const TfCplx* x, int32_t n) {
  std::vector<Complex> out(n);
  for (int32_t i = 0; i < n; ++i) out[i] = Complex(x[i].re, x[i].im);
  return out;
}

// Largest deviation relative to the RMS of the reference, which is what float rounding
// scales with.
double RelativeError(const std::vector<Complex>& got, const std::vector<Complex>& want, size_t count) {
  double worst = 0, power = 0;
  for (size_t i = 0; i < count; ++i) {
    worst = std::max(worst, std::abs(got[i] - want[i]));
    power += std::norm(want[i]);
  }
  // Same measure as the kernel test: for an RMS of 0.5 and a worst error of 1e-7, this reports
  // 2e-7.
  return worst / std::sqrt(power / count);
}

// Float rounding grows with the number of passes; a wrong twiddle or permutation gives errors
// of order 1.
double Bound(int32_t order) { return 2e-7 * (order + 1); }

// Owns one complex handle for a scope; the handle is null if the order is rejected, and the test
// asserts on that before use.
struct CplxHandle {
  explicit CplxHandle(int32_t order) : fft(InitCplxFFT(order)) {}
  ~CplxHandle() { DoneCplxFFT(fft); }
  PFFTCplx fft;
};

struct RealHandle {
  explicit RealHandle(int32_t order) : fft(InitRealFFT(order)) {}
  ~RealHandle() { DoneRealFFT(fft); }
  PFFTReal fft;
};

}  // namespace

TEST(FFT, ComplexTransformMatchesDirectDFTInBothDirections) {
  for (int32_t order = 1; order <= 12; ++order) {
    SCOPED_TRACE(order);
    CplxHandle h(order);
    ASSERT_NE(h.fft, nullptr);
    const int32_t n = h.fft->N;
    // The handle's size must be exactly 2^order, for example 4096 at order 12.
    ASSERT_EQ(n, 1 << order);
    const std::vector<TfCplx> input = RandomSignal(n, order);
    const std::vector<Complex> x = ToDouble(input.data(), n);

    std::vector<TfCplx> data = input;
    // Direction 1 is compared with the sign -1 DFT, and direction -1 with the sign +1 DFT divided
    // by n, so the inverse includes the 1/n scaling.
    DoCplxFFTb(h.fft, data.data(), 1);
    const double forward = RelativeError(ToDouble(data.data(), n), DirectDFT(x, -1), n);

    data = input;
    DoCplxFFTb(h.fft, data.data(), -1);
    std::vector<Complex> inverse = DirectDFT(x, +1);
    for (auto& v : inverse) v /= n;
    const double backward = RelativeError(ToDouble(data.data(), n), inverse, n);

    std::printf("complex order %2d: largest error forward %.3g, inverse %.3g (x RMS)\n", order, forward, backward);
    EXPECT_LT(forward, Bound(order));
    EXPECT_LT(backward, Bound(order));
  }
}

// The real transform turns n floats into n/2 complex values in place; bins above n/2 follow from
// conjugate symmetry and are not checked.
TEST(FFT, RealTransformMatchesDirectDFT) {
  for (int32_t order = 1; order <= 12; ++order) {
    SCOPED_TRACE(order);
    RealHandle h(order);
    ASSERT_NE(h.fft, nullptr);
    const int32_t n = h.fft->N;
    std::mt19937 rng(100 + order);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> data(n);
    std::vector<Complex> x(n);
    // The chained assignment stores the same float in both arrays, so the reference sees exactly
    // the transform's input.
    for (int32_t i = 0; i < n; ++i) x[i] = data[i] = value(rng);

    DoRealFFT(h.fft, data.data(), 1);
    const double error =
        RelativeError(ToDouble(reinterpret_cast<TfCplx*>(data.data()), n / 2), DirectDFT(x, -1), n / 2);
    std::printf("real order %2d: largest error %.3g (x RMS)\n", order, error);
    EXPECT_LT(error, Bound(order));
    // The imaginary slot of bin 0 must be exactly zero, so the packed output does not put bin n/2
    // there.
    EXPECT_EQ(data[1], 0.0f) << "bin 0 carries the DC sum only";
  }
}

TEST(FFT, ForwardThenInverseReturnsTheInput) {
  // Absolute tolerance 1e-6 (order + 1) fits because RandomSignal values lie in [-1, 1].
  for (int32_t order : {1, 2, 3, 7, 10}) {
    SCOPED_TRACE(order);
    CplxHandle h(order);
    const std::vector<TfCplx> input = RandomSignal(h.fft->N, 7);
    std::vector<TfCplx> data = input;
    DoCplxFFTb(h.fft, data.data(), 1);
    DoCplxFFTb(h.fft, data.data(), -1);
    for (int32_t i = 0; i < h.fft->N; ++i) {
      EXPECT_NEAR(data[i].re, input[i].re, 1e-6 * (order + 1));
      EXPECT_NEAR(data[i].im, input[i].im, 1e-6 * (order + 1));
    }
  }
}

// Direction -2 must give the forward result divided by N (64 here), and direction 5 must give the
// forward result bit for bit.
TEST(FFT, DirectionBelowMinusOneIsTheForwardTransformScaled) {
  CplxHandle h(6);
  const std::vector<TfCplx> input = RandomSignal(64, 3);
  std::vector<TfCplx> forward = input, scaled = input, big = input;
  DoCplxFFTb(h.fft, forward.data(), 1);
  DoCplxFFTb(h.fft, scaled.data(), -2);
  DoCplxFFTb(h.fft, big.data(), 5);
  for (int i = 0; i < 64; ++i) {
    EXPECT_FLOAT_EQ(scaled[i].re, forward[i].re / 64);
    EXPECT_FLOAT_EQ(scaled[i].im, forward[i].im / 64);
    EXPECT_EQ(big[i].re, forward[i].re);
    EXPECT_EQ(big[i].im, forward[i].im);
  }
}

// A constant 0.75 over 32 samples gives DC = 32 * 0.75 = 24 and zeros elsewhere; a cosine of 4
// cycles gives n / 2 = 16 in the real part of bin 4 only.
TEST(FFT, RealTransformOfConstantAndCosine) {
  RealHandle h(5);
  const int32_t n = 32;
  std::vector<float> data(n, 0.75f);
  DoRealFFT(h.fft, data.data(), 1);
  EXPECT_NEAR(data[0], n * 0.75f, 1e-5);
  for (int i = 1; i < n; ++i) EXPECT_NEAR(data[i], 0.0f, 1e-5) << i;

  for (int i = 0; i < n; ++i) data[i] = static_cast<float>(std::cos(2 * M_PI * i * 4 / n));
  DoRealFFT(h.fft, data.data(), 1);
  for (int k = 0; k < n / 2; ++k) {
    EXPECT_NEAR(data[2 * k], k == 4 ? n / 2.0f : 0.0f, 1e-5) << k;
    EXPECT_NEAR(data[2 * k + 1], 0.0f, 1e-5) << k;
  }
}

// Order 0, negative orders and orders of 32 or more are rejected by both kinds of transform.
TEST(FFT, OrdersOutsideTheRangeGiveNoHandle) {
  for (int32_t order : {0, 32, -1, -31, 1000}) {
    EXPECT_EQ(InitCplxFFT(order), nullptr) << order;
    EXPECT_EQ(InitRealFFT(order), nullptr) << order;
  }
  // Order 31 is in range, but its 2^31-entry tables exceed what a 32-bit size can
  // allocate; it must come back without a handle rather than with missing tables.
  EXPECT_EQ(InitCplxFFT(31), nullptr);
}

TEST(FFT, TablesHoldTheirDefinedValues) {
  CplxHandle h(4);
  // Each index with its 4 bits reversed: 1 (0001) becomes 8 (1000), 3 (0011) becomes 12 (1100).
  const int32_t expectedRev[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(h.fft->BitRevTable[i], expectedRev[i]);
  EXPECT_FLOAT_EQ(h.fft->InvN, 1.0f / 16);
  for (int k = 1; k <= 4; ++k) {
    // Four floats per k: cos and -sin of 2*pi*k/16, then of three times that angle; for k = 4
    // these are 0, -1, 0, 1.
    const float* e = h.fft->TwiddleTable + 4 * (k - 1);
    EXPECT_NEAR(e[0], std::cos(2 * M_PI * k / 16), 1e-7);
    EXPECT_NEAR(e[1], -std::sin(2 * M_PI * k / 16), 1e-7);
    EXPECT_NEAR(e[2], std::cos(6 * M_PI * k / 16), 1e-7);
    EXPECT_NEAR(e[3], -std::sin(6 * M_PI * k / 16), 1e-7);
  }
  RealHandle r(4);
  for (int k = 1; k <= 4; ++k) {
    // Pairs of 0.5 cos(2*pi*k/N) and 0.5 (1 - sin(2*pi*k/N)); for k = 4 both are 0.
    EXPECT_NEAR(r.fft->RealTable[2 * (k - 1)], 0.5 * std::cos(2 * M_PI * k / 16), 1e-7);
    EXPECT_NEAR(r.fft->RealTable[2 * (k - 1) + 1], 0.5 * (1 - std::sin(2 * M_PI * k / 16)), 1e-7);
  }
}

// A null handle, a null second operand and a zero count must all leave the data unchanged; null
// data with a valid handle must not crash.
TEST(FFT, MissingHandleOrDataLeavesEverythingUntouched) {
  std::vector<TfCplx> data = RandomSignal(8, 1);
  const std::vector<TfCplx> before = data;
  DoCplxFFTb(nullptr, data.data(), 1);
  DoRealFFT(nullptr, reinterpret_cast<float*>(data.data()), 1);
  fvecMul2(8, data.data(), nullptr);
  fvecMul2(0, data.data(), before.data());
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(data[i].re, before[i].re);
    EXPECT_EQ(data[i].im, before[i].im);
  }
  CplxHandle h(3);
  DoCplxFFTb(h.fft, nullptr, 1);  // must not crash
  PFFTCplx none = nullptr;
  // Done on a null handle must be harmless and leave the variable null.
  DoneCplxFFT(none);
  EXPECT_EQ(none, nullptr);
}

TEST(FFT, ComplexArrayMultiply) {
  TfCplx a[2] = {{1, 2}, {-3, 0.5f}};
  const TfCplx b[2] = {{3, -1}, {2, 4}};
  // (1 + 2i)(3 - i) = 5 + 5i and (-3 + 0.5i)(2 + 4i) = -8 - 11i.
  fvecMul2(2, a, b);
  EXPECT_FLOAT_EQ(a[0].re, 5);
  EXPECT_FLOAT_EQ(a[0].im, 5);
  EXPECT_FLOAT_EQ(a[1].re, -8);
  EXPECT_FLOAT_EQ(a[1].im, -11);
}
