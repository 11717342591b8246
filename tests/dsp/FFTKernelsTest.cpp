/*
 * Checks that the AVX2 and FMA kernel set is installed exactly when the CPU supports it, and that
 * its complex transform and its two multiply kernels match the scalar set. Each comparison runs
 * the scalar kernel in place on a plain copy and the vector kernel on a TGuardedData copy. That
 * copy's misaligned start and guard values expose alignment assumptions and writes past either
 * end. Transforms must agree within a bound that grows with the order; fvecMul1 scaling must agree
 * bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "dsp/FFT.h"
#include "dsp/FFTKernels.h"
#include "RandomSignal.h"

namespace {

// Asks the CPU directly through the compiler builtins so the first test has its own answer to
// compare with FFTVectorKernels; the init call comes first because the supports queries read the
// data it fills in.
bool CpuRunsVectorSet() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// Largest difference relative to the RMS of the reference.
double RelativeDifference(const TfCplx* got, const TfCplx* want, int32_t n) {
  double worst = 0, power = 0;
  for (int32_t i = 0; i < n; ++i) {
    // The floats are widened to double so the comparison adds little rounding of its own.
    worst = std::max(worst, std::hypot(double{got[i].re} - want[i].re, double{got[i].im} - want[i].im));
    power += double{want[i].re} * want[i].re + double{want[i].im} * want[i].im;
  }
  // Divides by the reference RMS, sqrt(power / n): for n = 2 with reference magnitudes 3 and 4 the
  // RMS is sqrt(12.5), about 3.54, so a worst difference of 0.0354 reports 0.01.
  return worst / std::sqrt(power / n);
}

constexpr TfCplx kGuard{123.0f, -456.0f};

// Data at one complex value past the start of a block with a guard value on either side, so
// the transform sees data that is not 16-byte aligned and stray writes show up.
struct TGuardedData {
  // Block layout is guard, x[0] ... x[n-1], guard; for an empty x the block holds only the two
  // guards and data() points at the back one, so a kernel given count 0 must write nothing.
  explicit TGuardedData(const std::vector<TfCplx>& x) : block(x.size() + 2, kGuard) {
    std::copy(x.begin(), x.end(), block.begin() + 1);
  }
  TfCplx* data() { return block.data() + 1; }
  bool GuardsIntact() const {
    const TfCplx& a = block.front();
    const TfCplx& b = block.back();
    // Exact float comparison: any write of a value other than the guard itself shows up.
    return a.re == kGuard.re && a.im == kGuard.im && b.re == kGuard.re && b.im == kGuard.im;
  }
  std::vector<TfCplx> block;
};

}  // namespace

TEST(FFTKernels, TheVectorSetIsInstalledExactlyWhereTheCpuRunsIt) {
  const TFFTKernels* vector = FFTVectorKernels();
  // The vector set must exist exactly when the CPU runs it, and the installed table FFTKernels
  // must then hold its pointers, otherwise the scalar ones.
  ASSERT_EQ(vector != nullptr, CpuRunsVectorSet());
  const TFFTKernels& expected = vector != nullptr ? *vector : FFTScalarKernels;
  EXPECT_EQ(FFTKernels.DoCplxFFTNatural, expected.DoCplxFFTNatural);
  EXPECT_EQ(FFTKernels.fvecMul1, expected.fvecMul1);
  EXPECT_EQ(FFTKernels.fvecMul2, expected.fvecMul2);
  if (vector != nullptr) {
    // Guards against a vector set that merely re-exports scalar functions, which would make the
    // comparison tests below pass trivially; fvecMul1 is not required to differ.
    EXPECT_NE(vector->DoCplxFFTNatural, FFTScalarKernels.DoCplxFFTNatural);
    EXPECT_NE(vector->fvecMul2, FFTScalarKernels.fvecMul2);
  }
}

TEST(FFTKernels, VectorAndScalarTransformsAgreeForEveryOrderAndDirection) {
  const TFFTKernels* vector = FFTVectorKernels();
  if (vector == nullptr) GTEST_SKIP() << "this CPU has no AVX2 and FMA";
  for (int32_t order = 1; order <= 12; ++order) {
    PFFTCplx fft = InitCplxFFT(order);
    ASSERT_NE(fft, nullptr);
    const int32_t n = fft->N;
    const std::vector<TfCplx> input = RandomSignal(n, 40 + order);
    for (const bool inverse : {false, true}) {
      for (const float scale : {1.0f, fft->InvN}) {
        SCOPED_TRACE(testing::Message() << "order " << order << (inverse ? " inverse" : " forward") << " scale "
                                        << scale);
        std::vector<TfCplx> want = input;
        FFTScalarKernels.DoCplxFFTNatural(want.data(), fft->TwiddleTable, fft->BitRevTable, n, inverse, scale);
        // The vector kernel gets misaligned input and the scalar one aligned input, so a kernel
        // that assumes alignment fails here.
        TGuardedData got(input);
        vector->DoCplxFFTNatural(got.data(), fft->TwiddleTable, fft->BitRevTable, n, inverse, scale);
        EXPECT_TRUE(got.GuardsIntact());
        // Each set is within about 2e-7 (order + 1) of the exact transform; a wrong twiddle
        // or a misplaced output gives differences of order 1.
        const double difference = RelativeDifference(got.data(), want.data(), n);
        // Twice the single-set bound, since each set may err by it in opposite directions; order
        // 12 allows 5.2e-6 times the RMS.
        EXPECT_LT(difference, 4e-7 * (order + 1));
        if (scale == 1.0f && !inverse) std::printf("order %2d: vector - scalar %.3g (x RMS)\n", order, difference);
      }
    }
    DoneCplxFFT(fft);
  }
}

TEST(FFTKernels, VectorAndScalarMultipliesAgreeForEveryCountAndAlignment) {
  const TFFTKernels* vector = FFTVectorKernels();
  if (vector == nullptr) GTEST_SKIP() << "this CPU has no AVX2 and FMA";
  // Nineteen entries so that b.data() + 1 still has 18 readable elements, enough for the largest
  // count of 17.
  const std::vector<TfCplx> a = RandomSignal(19, 1), b = RandomSignal(19, 2);
  // Counts 0 through 17 cover the empty case and every short tail a block loop could leave; the +1
  // on b misaligns the second operand as TGuardedData misaligns the first.
  for (int32_t count = 0; count <= 17; ++count) {
    SCOPED_TRACE(count);
    const std::vector<TfCplx> head(a.begin(), a.begin() + count);
    std::vector<TfCplx> want = head;
    FFTScalarKernels.fvecMul2(count, want.data(), b.data() + 1);
    TGuardedData got(head);
    vector->fvecMul2(count, got.data(), b.data() + 1);
    EXPECT_TRUE(got.GuardsIntact());
    for (int32_t i = 0; i < count; ++i) {
      // Absolute tolerance suffices because inputs lie in [-1, 1], so each product's parts are at
      // most 2 in magnitude, while fused and separate rounding may differ in the last bits.
      EXPECT_NEAR(got.data()[i].re, want[i].re, 1e-6f) << i;
      EXPECT_NEAR(got.data()[i].im, want[i].im, 1e-6f) << i;
    }

    // Both round one product per float, so the scaling agrees exactly.
    std::vector<TfCplx> scaledWant = head;
    // fvecMul1 counts floats, so 2 * count covers both parts of count complex values.
    FFTScalarKernels.fvecMul1(2 * count, reinterpret_cast<float*>(scaledWant.data()), 0.3f);
    TGuardedData scaled(head);
    vector->fvecMul1(2 * count, reinterpret_cast<float*>(scaled.data()), 0.3f);
    EXPECT_TRUE(scaled.GuardsIntact());
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(scaled.data()[i].re, scaledWant[i].re) << i;
      EXPECT_EQ(scaled.data()[i].im, scaledWant[i].im) << i;
    }
  }
}
