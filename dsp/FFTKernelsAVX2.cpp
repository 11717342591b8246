// The AVX2 + FMA kernel set. Only the routines between the target pragmas use those
// instructions, and nothing reaches them before FFTVectorKernels() has seen that the CPU runs
// them, so the library as a whole still runs on any x86-64 CPU.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "dsp/FFTKernels.h"

namespace {

// The lengths the vector transform takes: its last pass needs at least four blocks, and its
// per-pass twiddles are tabled up to this length. Other lengths go to the portable set.
constexpr int32_t kMinVectorN = 16;
constexpr int32_t kMaxVectorN = 4096;
// The work area of lengths up to this one stays small enough to be cheap on any stack.
constexpr int32_t kSmallWorkN = 512;

// For the radix-4 pass over blocks of length L (16 ... kMaxVectorN), per run of four k out of
// 0 ... L/4-1: six vectors of eight floats, the real and the imaginary parts of W^k, W^2k and
// W^3k (W = e^{-j 2 pi / L}), each value twice, as the interleaved complex multiply wants them.
// A pass takes 3 L floats; the one for L starts at float 3 (L - 16).
constexpr int32_t kRunFloats = 48;
alignas(64) float StageTwiddles[3 * (2 * kMaxVectorN - 16)];

const float* StageTwiddle(int32_t L) { return StageTwiddles + 3 * (L - 16); }

// Each value straight from the extended-precision functions, so no pass inherits the
// accumulated error of a rotation.
void BuildStageTwiddles() {
  const long double twoPi = 2.0L * 3.14159265358979323846264338327950288L;
  for (int32_t L = 16; L <= kMaxVectorN; L *= 2) {
    float* run = StageTwiddles + 3 * (L - 16);
    for (int32_t k0 = 0; k0 < L / 4; k0 += 4, run += kRunFloats) {
      for (int32_t power = 1; power <= 3; ++power) {
        float* re = run + 16 * (power - 1);
        float* im = re + 8;
        for (int32_t lane = 0; lane < 4; ++lane) {
          const long double angle = twoPi * (power * (k0 + lane)) / L;
          re[2 * lane] = re[2 * lane + 1] = static_cast<float>(std::cos(angle));
          im[2 * lane] = im[2 * lane + 1] = static_cast<float>(-std::sin(angle));
        }
      }
    }
  }
}

// GCC takes the target for a stretch of code by pragma; clang ignores that pragma and needs the
// attribute on each function, which its own pragma applies.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

// One vector holds four interleaved complex values.
inline __m256 Load(const TfCplx* p) { return _mm256_loadu_ps(reinterpret_cast<const float*>(p)); }
inline void Store(TfCplx* p, __m256 v) { _mm256_storeu_ps(reinterpret_cast<float*>(p), v); }
inline __m256 SwapReIm(__m256 x) { return _mm256_permute_ps(x, 0xB1); }

// x W, or x conj(W) for the inverse, with W given as its real and imaginary parts, each twice.
template <bool Inverse>
inline __m256 CMul(__m256 x, __m256 wr, __m256 wi) {
  const __m256 cross = _mm256_mul_ps(SwapReIm(x), wi);
  return Inverse ? _mm256_fmsubadd_ps(x, wr, cross) : _mm256_fmaddsub_ps(x, wr, cross);
}

// The odd outputs of a radix-4 butterfly before their twiddles: forward u = a - j b (goes with
// W^k) and v = a + j b (goes with W^3k); the inverse swaps the sign of j. Multiplying by one is
// exact, so these round like plain sums.
template <bool Inverse>
inline void OddPair(__m256 a, __m256 b, __m256& u, __m256& v) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 swapped = SwapReIm(b);
  const __m256 minusJ = _mm256_fmsubadd_ps(one, a, swapped);
  const __m256 plusJ = _mm256_fmaddsub_ps(one, a, swapped);
  u = Inverse ? plusJ : minusJ;
  v = Inverse ? minusJ : plusJ;
}

// Rows r0 ... r3 of four complex values each become columns.
inline void Transpose4(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
  const __m256d a = _mm256_castps_pd(r0), b = _mm256_castps_pd(r1);
  const __m256d c = _mm256_castps_pd(r2), d = _mm256_castps_pd(r3);
  const __m256d ab0 = _mm256_unpacklo_pd(a, b), ab1 = _mm256_unpackhi_pd(a, b);
  const __m256d cd0 = _mm256_unpacklo_pd(c, d), cd1 = _mm256_unpackhi_pd(c, d);
  r0 = _mm256_castpd_ps(_mm256_permute2f128_pd(ab0, cd0, 0x20));
  r1 = _mm256_castpd_ps(_mm256_permute2f128_pd(ab1, cd1, 0x20));
  r2 = _mm256_castpd_ps(_mm256_permute2f128_pd(ab0, cd0, 0x31));
  r3 = _mm256_castpd_ps(_mm256_permute2f128_pd(ab1, cd1, 0x31));
}

// One radix-4 decimation-in-frequency pass over every block of length L, four k at a time.
// The outputs go where two radix-2 passes would put them (W^0 part, W^2k part, W^k part,
// W^3k part), so the passes together leave the same bit-reversed order as the split radix.
// Src may be Dst: each step reads its four vectors before it writes them.
template <bool Inverse>
void Radix4Pass(const TfCplx* Src, TfCplx* Dst, int32_t N, int32_t L) {
  const int32_t Q = L / 4;
  const float* table = StageTwiddle(L);
  for (int32_t base = 0; base < N; base += L) {
    const float* w = table;
    for (int32_t k = base; k < base + Q; k += 4, w += kRunFloats) {
      const __m256 a = Load(Src + k), b = Load(Src + k + Q);
      const __m256 c = Load(Src + k + 2 * Q), d = Load(Src + k + 3 * Q);
      const __m256 t0 = _mm256_add_ps(a, c), t1 = _mm256_sub_ps(a, c);
      const __m256 t2 = _mm256_add_ps(b, d), t3 = _mm256_sub_ps(b, d);
      __m256 u, v;
      OddPair<Inverse>(t1, t3, u, v);
      Store(Dst + k, _mm256_add_ps(t0, t2));
      Store(Dst + k + Q, CMul<Inverse>(_mm256_sub_ps(t0, t2), _mm256_load_ps(w + 16), _mm256_load_ps(w + 24)));
      Store(Dst + k + 2 * Q, CMul<Inverse>(u, _mm256_load_ps(w), _mm256_load_ps(w + 8)));
      Store(Dst + k + 3 * Q, CMul<Inverse>(v, _mm256_load_ps(w + 32), _mm256_load_ps(w + 40)));
    }
  }
}

// The last pass finishes the P = N/B blocks of B points and puts the result in natural order.
// Block b's output k belongs at k P + rev(b) (rev over log2 P bits), so four blocks whose rev
// values are g ... g+3 fill four adjacent places of every output row: they are loaded as rows,
// transposed so that each vector holds one point of all four, transformed lane-wise and
// stored row by row. Those four blocks are rev(g) plus 0, P/2, P/4 and 3P/4.
template <bool Scaled>
class TRowWriter {
 public:
  TRowWriter(TfCplx* Dst, int32_t P, int32_t g, float Scale) : FDst(Dst + g), FP(P), FScale(_mm256_set1_ps(Scale)) {}
  void operator()(int32_t Row, __m256 v) const { Store(FDst + Row * FP, Scaled ? _mm256_mul_ps(v, FScale) : v); }

 private:
  TfCplx* FDst;
  int32_t FP;
  __m256 FScale;
};

// Blocks of four points: one radix-4 butterfly without twiddles.
template <bool Inverse, bool Scaled>
void LastPass4(const TfCplx* Src, TfCplx* Dst, int32_t N, const int32_t* BitRev, float Scale) {
  const int32_t P = N / 4;
  for (int32_t g = 0; g < P; g += 4) {
    // BitRev reverses log2 N bits; for g < P that is the reversal over log2 P bits, shifted.
    const int32_t b = BitRev[g] >> 2;
    __m256 s0 = Load(Src + 4 * b), s1 = Load(Src + 4 * (b + P / 2));
    __m256 s2 = Load(Src + 4 * (b + P / 4)), s3 = Load(Src + 4 * (b + 3 * P / 4));
    Transpose4(s0, s1, s2, s3);
    const __m256 t0 = _mm256_add_ps(s0, s2), t1 = _mm256_sub_ps(s0, s2);
    const __m256 t2 = _mm256_add_ps(s1, s3), t3 = _mm256_sub_ps(s1, s3);
    __m256 u, v;
    OddPair<Inverse>(t1, t3, u, v);
    const TRowWriter<Scaled> out(Dst, P, g, Scale);
    out(0, _mm256_add_ps(t0, t2));
    out(1, u);
    out(2, _mm256_sub_ps(t0, t2));
    out(3, v);
  }
}

// Blocks of eight points: the split-radix 8-point butterfly, whose only twiddles are
// W^1 and W^3 with the 32-bit sqrt(2)/2 the portable set uses too.
template <bool Inverse, bool Scaled>
void LastPass8(const TfCplx* Src, TfCplx* Dst, int32_t N, const int32_t* BitRev, float Scale) {
  const int32_t P = N / 8;
  const __m256 h = _mm256_set1_ps(0.70710677f), minusH = _mm256_set1_ps(-0.70710677f);
  for (int32_t g = 0; g < P; g += 4) {
    const int32_t b = BitRev[g] >> 3;
    const TfCplx* p0 = Src + 8 * b;
    const TfCplx* p1 = Src + 8 * (b + P / 2);
    const TfCplx* p2 = Src + 8 * (b + P / 4);
    const TfCplx* p3 = Src + 8 * (b + 3 * P / 4);
    __m256 s0 = Load(p0), s1 = Load(p1), s2 = Load(p2), s3 = Load(p3);
    __m256 s4 = Load(p0 + 4), s5 = Load(p1 + 4), s6 = Load(p2 + 4), s7 = Load(p3 + 4);
    Transpose4(s0, s1, s2, s3);
    Transpose4(s4, s5, s6, s7);
    const __m256 x0 = _mm256_add_ps(s0, s4), x1 = _mm256_add_ps(s1, s5);
    const __m256 x2 = _mm256_add_ps(s2, s6), x3 = _mm256_add_ps(s3, s7);
    __m256 u0, v0, u1, v1;
    OddPair<Inverse>(_mm256_sub_ps(s0, s4), _mm256_sub_ps(s2, s6), u0, v0);
    OddPair<Inverse>(_mm256_sub_ps(s1, s5), _mm256_sub_ps(s3, s7), u1, v1);
    u1 = CMul<Inverse>(u1, h, minusH);
    v1 = CMul<Inverse>(v1, minusH, minusH);
    const __m256 t0 = _mm256_add_ps(x0, x2), t1 = _mm256_sub_ps(x0, x2);
    const __m256 t2 = _mm256_add_ps(x1, x3), t3 = _mm256_sub_ps(x1, x3);
    __m256 e1, e3;
    OddPair<Inverse>(t1, t3, e1, e3);
    const TRowWriter<Scaled> out(Dst, P, g, Scale);
    out(0, _mm256_add_ps(t0, t2));
    out(4, _mm256_sub_ps(t0, t2));
    out(2, e1);
    out(6, e3);
    out(1, _mm256_add_ps(u0, u1));
    out(5, _mm256_sub_ps(u0, u1));
    out(3, _mm256_add_ps(v0, v1));
    out(7, _mm256_sub_ps(v0, v1));
  }
}

// Radix-4 passes until blocks of 4 (even orders) or 8 points (odd orders) are left, then the
// last pass. The first pass reads Data and writes Work, the last reads Work and writes Data:
// the last pass cannot work in place, and this way nothing is copied.
template <bool Inverse, bool Scaled>
void VectorTransform(TfCplx* Data, TfCplx* Work, const int32_t* BitRev, int32_t N, float Scale) {
  const bool oddOrder = (__builtin_ctz(static_cast<uint32_t>(N)) & 1) != 0;
  const int32_t blockLength = oddOrder ? 8 : 4;
  const TfCplx* src = Data;
  for (int32_t L = N; L > blockLength; L /= 4) {
    Radix4Pass<Inverse>(src, Work, N, L);
    src = Work;
  }
  if (oddOrder) {
    LastPass8<Inverse, Scaled>(src, Data, N, BitRev, Scale);
  } else {
    LastPass4<Inverse, Scaled>(src, Data, N, BitRev, Scale);
  }
}

template <int32_t MaxN>
void TransformWithWork(TfCplx* Data, const int32_t* BitRev, int32_t N, bool Inverse, float Scale) {
  alignas(32) TfCplx work[MaxN];
  const bool scaled = Scale != 1.0f;
  if (Inverse) {
    scaled ? VectorTransform<true, true>(Data, work, BitRev, N, Scale)
           : VectorTransform<true, false>(Data, work, BitRev, N, Scale);
  } else {
    scaled ? VectorTransform<false, true>(Data, work, BitRev, N, Scale)
           : VectorTransform<false, false>(Data, work, BitRev, N, Scale);
  }
}

void CplxFFTNatural(TfCplx* Data, const float* Twiddle, const int32_t* BitRevTable, int32_t N, bool Inverse,
                    float Scale) {
  if (N < kMinVectorN || N > kMaxVectorN) {
    FFTScalarKernels.DoCplxFFTNatural(Data, Twiddle, BitRevTable, N, Inverse, Scale);
  } else if (N <= kSmallWorkN) {
    TransformWithWork<kSmallWorkN>(Data, BitRevTable, N, Inverse, Scale);
  } else {
    TransformWithWork<kMaxVectorN>(Data, BitRevTable, N, Inverse, Scale);
  }
}

void Mul1(int32_t Count, float* A, float Scalar) {
  if (Count <= 0 || A == nullptr) return;
  const __m256 s = _mm256_set1_ps(Scalar);
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) _mm256_storeu_ps(A + i, _mm256_mul_ps(_mm256_loadu_ps(A + i), s));
  for (; i < Count; ++i) A[i] *= Scalar;
}

void Mul2(int32_t Count, TfCplx* A, const TfCplx* B) {
  if (Count <= 0 || A == nullptr || B == nullptr) return;
  int32_t i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m256 b = Load(B + i);
    Store(A + i, CMul<false>(Load(A + i), _mm256_moveldup_ps(b), _mm256_movehdup_ps(b)));
  }
  FFTScalarKernels.fvecMul2(Count - i, A + i, B + i);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const TFFTKernels* MakeVectorSet() {
  // May run from a static constructor, before the runtime has filled in what it knows of the CPU.
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return nullptr;
  BuildStageTwiddles();
  static TFFTKernels set = FFTScalarKernels;
  set.fvecMul1 = Mul1;
  set.fvecMul2 = Mul2;
  set.DoCplxFFTNatural = CplxFFTNatural;
  return &set;
}

}  // namespace

const TFFTKernels* FFTVectorKernels() {
  static const TFFTKernels* const set = MakeVectorSet();
  return set;
}
