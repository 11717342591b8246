#pragma once
// In-place complex and real-input fast Fourier transforms on 32-bit floats.
#include <cstdint>

#include "dsp/FFTTypes.h"

// None for orders outside 1 ... 31 or when the handle or any of its tables cannot be had:
// a handle always comes with all its tables.
PFFTCplx InitCplxFFT(int32_t Order);
void DoneCplxFFT(PFFTCplx& FFT);
// Dir -1: inverse (e^{+j}), scaled by 1/N. Dir < -1: forward scaled by 1/N. Dir >= 0: forward,
// unscaled.
void DoCplxFFTb(const TFFTCplx* FFT, TfCplx* Data, int32_t Dir);
void fvecMul2(int32_t Count, TfCplx* A, const TfCplx* B);

PFFTReal InitRealFFT(int32_t Order);
void DoneRealFFT(PFFTReal& FFT);
// N real samples in; bins 0 ... N/2-1 of their unscaled DFT out, read as TfCplx (the Nyquist
// bin is not delivered). Dir < 0 scales the result by 1/N; the transform is always forward.
void DoRealFFT(const TFFTReal* FFT, float* Data, int32_t Dir);

// Table[i] = i with its lowest Bits bits reversed, for i = 0 ... 2^Bits - 1.
void GenBitRevTable(int32_t* Table, int32_t Bits);
