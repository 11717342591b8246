/*
 * The portable kernel set: elementwise float and complex multiplies, zeroing, bit-reversal swaps,
 * the twiddle and real post-processing tables, a split-radix decimation-in-frequency transform
 * shared by interleaved and separate arrays, and the real-output step. CplxFFTNatural chains that
 * transform, the permutation and the scaling. All routines are gathered into one table that both
 * exported sets start from. A start-up object in this file then overwrites FFTKernels with the
 * vector set when FFTVectorKernels returns one.
 */
#include "dsp/FFTKernels.h"

#include <cmath>
#include <utility>

namespace {

// sqrt(2)/2 as a 32-bit float: the factor of the eighth-turn twiddles.
constexpr float kHalfSqrt2 = 0.70710677f;

void Mul1(int32_t Count, float* A, float Scalar) {
  if (Count <= 0 || A == nullptr) return;
  int32_t i = 0;
  // Eight at a time, then the remainder: for Count 13 the first loop covers 0 ... 7 and the second
  // 8 ... 12.
  for (; i + 8 <= Count; i += 8)
    for (int32_t u = 0; u < 8; ++u) A[i + u] *= Scalar;
  for (; i < Count; ++i) A[i] *= Scalar;
}

void Mul2(int32_t Count, TfCplx* A, const TfCplx* B) {
  if (Count <= 0 || A == nullptr || B == nullptr) return;
  for (int32_t i = 0; i < Count; ++i) {
    // All four parts are read before either is written, so A may be the same array as B, squaring
    // in place.
    const float ar = A[i].re, ai = A[i].im, br = B[i].re, bi = B[i].im;
    A[i].re = ar * br - ai * bi;
    A[i].im = ar * bi + ai * br;
  }
}

void Zero1(int32_t Count, float* A) {
  for (int32_t i = 0; i < Count; ++i) A[i] = 0.0f;
}

void Zero2(int32_t Count, TfCplx* A) {
  for (int32_t i = 0; i < Count; ++i) A[i] = TfCplx{0.0f, 0.0f};
}

template <typename SwapFn>
void BitRevSwaps(int32_t Count, const int32_t* Table, SwapFn Swap) {
  int32_t i = 0;
  for (; i + 4 <= Count; i += 4)
    for (int32_t u = 0; u < 4; ++u)
      if (Table[i + u] > i + u) Swap(i + u, Table[i + u]);
  for (; i < Count; ++i)
    if (Table[i] > i) Swap(i, Table[i]);
}

void BitRev1(int32_t Count, float* Re, float* Im, const int32_t* Table) {
  BitRevSwaps(Count, Table, [Re, Im](int32_t a, int32_t b) {
    std::swap(Re[a], Re[b]);
    std::swap(Im[a], Im[b]);
  });
}

void BitRev2(int32_t Count, TfCplx* Data, const int32_t* Table) {
  BitRevSwaps(Count, Table, [Data](int32_t a, int32_t b) { std::swap(Data[a], Data[b]); });
}

// Rotating in extended precision keeps the accumulated error of M/4 steps far below the
// float resolution the entries are stored with.
void SinTable1(float* Table, int32_t M) {
  if (M < 4 || Table == nullptr) return;
  const long double theta = 2.0L * 3.14159265358979323846264338327950288L / M;
  const long double rc1 = std::cos(theta), rs1 = -std::sin(theta);
  const long double rc3 = std::cos(3 * theta), rs3 = -std::sin(3 * theta);
  long double c1 = rc1, s1 = rs1, c3 = rc3, s3 = rs3;
  // Entry k holds the angle (k + 1) theta, because angle 0 is never looked up. Block reads entry
  // k*step - 1 for the angle 2 pi k / L; with N = 32, L = 16 and k = 1, step is 2 and entry 1
  // holds 2 theta = 2 pi / 16. The sines are negated, so the entries are powers of e^{-j theta}.
  for (int32_t k = 0; k < M / 4; ++k) {
    float* entry = Table + 4 * k;
    entry[0] = static_cast<float>(c1);
    entry[1] = static_cast<float>(s1);
    entry[2] = static_cast<float>(c3);
    entry[3] = static_cast<float>(s3);
    const long double n1 = c1 * rc1 - s1 * rs1, m1 = c1 * rs1 + s1 * rc1;
    const long double n3 = c3 * rc3 - s3 * rs3, m3 = c3 * rs3 + s3 * rc3;
    c1 = n1; s1 = m1; c3 = n3; s3 = m3;
  }
}

void SinTable2(float* Table, int32_t N) {
  if (N < 4 || Table == nullptr) return;
  const long double theta = 2.0L * 3.14159265358979323846264338327950288L / N;
  const long double rc = std::cos(theta), rs = std::sin(theta);
  long double c = rc, s = rs;
  // Here too entry k is for angle (k + 1) theta, which RealOutput reads as RealTable[2 (k - 1)]
  // for its k >= 1.
  for (int32_t k = 0; k < N / 4; ++k) {
    Table[2 * k] = static_cast<float>(0.5L * c);
    Table[2 * k + 1] = static_cast<float>(0.5L - 0.5L * s);
    const long double nc = c * rc - s * rs, ns = c * rs + s * rc;
    c = nc; s = ns;
  }
}

// The split-radix decimation-in-frequency pass over elements Re[i*S], Im[i*S], so that one
// body serves interleaved (S = 2) and separate (S = 1) arrays.
template <int S, bool Inverse>
class SplitRadix {
 public:
  SplitRadix(float* Re, float* Im, const float* Twiddle, int32_t N)
      : FRe(Re), FIm(Im), FTwiddle(Twiddle), FN(N) {}

  void Block(int32_t Offset, int32_t L) {
    switch (L) {
      case 1: return;
      case 2: Butterfly2(Offset); return;
      case 4: Block4(Offset); return;
      case 8: Block8(Offset); return;
      default: break;
    }
    const int32_t Q = L / 4;
    const int32_t step = FN / L;
    const int32_t eighth = L / 8;
    // k = 0 needs no multiply and k = L/8 has the fixed angle pi/4, so only the other k read the
    // table. The sums left in the first half are then transformed as one block of L/2, and the two
    // twiddled quarters as blocks of L/4.
    LButterfly<kUnit>(Offset, Q, nullptr);
    for (int32_t k = 1; k < eighth; ++k) LButterfly<kTable>(Offset + k, Q, FTwiddle + 4 * (k * step - 1));
    LButterfly<kEighth>(Offset + eighth, Q, nullptr);
    for (int32_t k = eighth + 1; k < Q; ++k) LButterfly<kTable>(Offset + k, Q, FTwiddle + 4 * (k * step - 1));
    Block(Offset, 2 * Q);
    Block(Offset + 2 * Q, Q);
    Block(Offset + 3 * Q, Q);
  }

 private:
  float& R(int32_t i) { return FRe[i * S]; }
  float& I(int32_t i) { return FIm[i * S]; }

  void Butterfly2(int32_t a) {
    const float ar = R(a), ai = I(a), br = R(a + 1), bi = I(a + 1);
    R(a) = ar + br; I(a) = ai + bi;
    R(a + 1) = ar - br; I(a + 1) = ai - bi;
  }

  // Blocks of 8 points and fewer need only the factors 1, -j and sqrt(2)/2.
  void Block4(int32_t a) {
    LButterfly<kUnit>(a, 1, nullptr);
    Butterfly2(a);
  }

  void Block8(int32_t a) {
    LButterfly<kUnit>(a, 2, nullptr);
    LButterfly<kEighth>(a + 1, 2, nullptr);
    Block4(a);
    Butterfly2(a + 4);
    Butterfly2(a + 6);
  }

  enum TwiddleKind { kUnit, kEighth, kTable };

  template <TwiddleKind Kind>
  void LButterfly(int32_t a, int32_t Q, const float* w) {
    const int32_t b = a + Q, c = a + 2 * Q, d = a + 3 * Q;
    // The sums stay in the first two quarters (positions a and b), while the differences a - c and
    // b - d go on to form the two odd quarters.
    const float dr = R(a) - R(c), di = I(a) - I(c);
    const float er = R(b) - R(d), ei = I(b) - I(d);
    R(a) += R(c); I(a) += I(c);
    R(b) += R(d); I(b) += I(d);
    // Forward: u = d - j e (goes with W^k), v = d + j e (goes with W^3k); the inverse swaps
    // the signs of j and conjugates the twiddles.
    float ur, ui, vr, vi;
    if (!Inverse) {
      ur = dr + ei; ui = di - er; vr = dr - ei; vi = di + er;
    } else {
      ur = dr - ei; ui = di + er; vr = dr + ei; vi = di - er;
    }
    if (Kind == kUnit) {
      R(c) = ur; I(c) = ui; R(d) = vr; I(d) = vi;
      return;
    }
    float c1, s1, c3, s3;
    if (Kind == kEighth) {
      // W at pi/4 is (sqrt2/2, -sqrt2/2), and W^3 at 3 pi/4 is (-sqrt2/2, -sqrt2/2).
      c1 = kHalfSqrt2; s1 = -kHalfSqrt2; c3 = -kHalfSqrt2; s3 = -kHalfSqrt2;
    } else {
      c1 = w[0]; s1 = w[1]; c3 = w[2]; s3 = w[3];
    }
    if (Inverse) { s1 = -s1; s3 = -s3; }
    R(c) = ur * c1 - ui * s1; I(c) = ur * s1 + ui * c1;
    R(d) = vr * c3 - vi * s3; I(d) = vr * s3 + vi * c3;
  }

  float* FRe;
  float* FIm;
  const float* FTwiddle;
  int32_t FN;
};

template <int S>
void RunSplitRadix(float* Re, float* Im, const float* Twiddle, int32_t N, bool Inverse) {
  if (Inverse) {
    SplitRadix<S, true>(Re, Im, Twiddle, N).Block(0, N);
  } else {
    SplitRadix<S, false>(Re, Im, Twiddle, N).Block(0, N);
  }
}

void CplxFFT1(float* Re, float* Im, const float* Twiddle, int32_t N, bool Inverse) {
  RunSplitRadix<1>(Re, Im, Twiddle, N, Inverse);
}

void CplxFFT2(TfCplx* Data, const float* Twiddle, int32_t N, bool Inverse) {
  // Real parts sit at the even floats and imaginary parts at the odd ones, so stride 2 from base
  // and from base + 1 walks the pairs.
  float* base = reinterpret_cast<float*>(Data);
  RunSplitRadix<2>(base, base + 1, Twiddle, N, Inverse);
}

void RealOutput(TfCplx* Z, const float* RealTable, int32_t M) {
  // Bins k and M - k are rewritten together from values read beforehand, so each pair is processed
  // once. Index M/2, its own mirror, only has its imaginary part negated, and index 0 is not
  // touched here.
  for (int32_t k = 1; k < M / 2; ++k) {
    const float a = Z[k].re, b = Z[k].im, c = Z[M - k].re, d = Z[M - k].im;
    const float cw = RealTable[2 * (k - 1)], sw = RealTable[2 * (k - 1) + 1];
    const float diff = a - c, sum = b + d;
    const float m = diff * sw + sum * cw;
    const float l = sum * sw - diff * cw;
    Z[k] = TfCplx{c + m, l - d};
    Z[M - k] = TfCplx{a - m, l - b};
  }
  Z[M / 2].im = -Z[M / 2].im;
}

void CplxFFTNatural(TfCplx* Data, const float* Twiddle, const int32_t* BitRevTable, int32_t N, bool Inverse,
                    float Scale) {
  CplxFFT2(Data, Twiddle, N, Inverse);
  BitRev2(N, Data, BitRevTable);
  if (Scale != 1.0f) Mul1(2 * N, reinterpret_cast<float*>(Data), Scale);
}

// Positional initialisation follows the field order of TFFTKernels; GenSinTable1 and GenSinTable2
// share a signature, so swapping them would still compile.
constexpr TFFTKernels kScalarSet = {
    Mul1,     Mul2,     Zero1,      Zero2, BitRev1, BitRev2, SinTable1, SinTable2,
    CplxFFT1, CplxFFT2, RealOutput, CplxFFTNatural,
};

// Before main and before any thread of ours exists, so no transform can see the table change.
struct TInstallFastestKernels {
  TInstallFastestKernels() {
    if (const TFFTKernels* vector = FFTVectorKernels()) FFTKernels = *vector;
  }
};

}  // namespace

const TFFTKernels FFTScalarKernels = kScalarSet;
// constinit makes this table complete before any dynamic initialisation, so start-up code in other
// files that runs before InstallFastestKernels sees the portable set rather than empty pointers.
constinit TFFTKernels FFTKernels = kScalarSet;

namespace {
const TInstallFastestKernels InstallFastestKernels;
}  // namespace
