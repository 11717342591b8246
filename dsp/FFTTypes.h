#pragma once
// The value types and handles of the transforms.
#include <cstdint>

struct TfCplx {
  float re;
  float im;
};
static_assert(sizeof(TfCplx) == 8, "TfCplx is an interleaved re, im pair");

// Callers declare real and integer data arrays this long and use at most 2^Order of them.
constexpr int32_t kFFTMaxData = 4097;
using TfRealArray = float[kFFTMaxData];
using TlIntArray = int32_t[kFFTMaxData];

struct TFFTCplx {
  int32_t Order;
  int32_t N;
  float InvN;
  int32_t* BitRevTable;   // N entries
  float* TwiddleTable;    // N/4 entries of cos(2pi k/N), -sin(2pi k/N), cos(6pi k/N), -sin(6pi k/N)
};
using PFFTCplx = TFFTCplx*;

struct TFFTReal {
  int32_t Order;
  int32_t N;
  float InvN;
  int32_t* BitRevTable;   // N/2 entries (the half-length complex transform)
  float* TwiddleTable;    // N/8 entries, the complex table for length N/2
  float* RealTable;       // N/4 entries of 0.5 cos(2pi k/N), 0.5 (1 - sin(2pi k/N))
};
using PFFTReal = TFFTReal*;
