#pragma once
// The inner loops of the transforms, reached through one table of routines filled when the
// library starts, so that a faster set can be installed in one place.
#include <cstdint>

#include "dsp/FFTTypes.h"

struct TFFTKernels {
  // A[i] *= Scalar.
  void (*fvecMul1)(int32_t Count, float* A, float Scalar);
  // A[i] *= B[i], complex.
  void (*fvecMul2)(int32_t Count, TfCplx* A, const TfCplx* B);
  void (*fvecZero1)(int32_t Count, float* A);
  void (*fvecZero2)(int32_t Count, TfCplx* A);
  // Swaps element i with element Table[i] wherever Table[i] > i.
  void (*fvecBitRev1)(int32_t Count, float* Re, float* Im, const int32_t* Table);
  void (*fvecBitRev2)(int32_t Count, TfCplx* Data, const int32_t* Table);
  // The twiddle table for a complex transform of length M (M/4 entries of four floats).
  void (*GenSinTable1)(float* Table, int32_t M);
  // The real post-processing table for N real samples (N/4 entries of two floats).
  void (*GenSinTable2)(float* Table, int32_t N);
  // The split-radix pass, natural order in, bit-reversed order out; Twiddle is the table of
  // the length N being transformed.
  void (*DoCplxFFT1)(float* Re, float* Im, const float* Twiddle, int32_t N, bool Inverse);
  void (*DoCplxFFT2)(TfCplx* Data, const float* Twiddle, int32_t N, bool Inverse);
  // Turns the half-length complex transform of N real samples into bins 0 ... N/2-1.
  void (*BuildRealOutput)(TfCplx* Z, const float* RealTable, int32_t M);
  // The whole in-place complex transform of N interleaved points, natural order in and out,
  // every output multiplied by Scale (1 leaves them exact): what DoCplxFFT2, fvecBitRev2 and
  // fvecMul1 give in turn, within float rounding. Twiddle and BitRevTable are the handle's
  // tables for length N. A set may compute it by another route (the vector set uses radix-4
  // passes with its own per-pass twiddles and folds the permutation into its last pass), so
  // the transforms call this entry and not the three steps.
  void (*DoCplxFFTNatural)(TfCplx* Data, const float* Twiddle, const int32_t* BitRevTable, int32_t N,
                           bool Inverse, float Scale);
};

// The portable set, for every x86-64 CPU.
extern const TFFTKernels FFTScalarKernels;
// The AVX2 + FMA set, or nullptr when this CPU (or its operating system) cannot run it.
const TFFTKernels* FFTVectorKernels();

// The set in use. It starts as the portable set (constant-initialised, so it is complete before
// any static constructor can use it) and is replaced once, by this library's start-up code
// before main, with the fastest set the CPU runs; read-only from then on.
extern TFFTKernels FFTKernels;
