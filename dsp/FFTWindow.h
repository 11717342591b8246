#pragma once
// Analysis windows and the routines that turn them into tables or apply them.
#include <cstdint>

enum TMMFFTWindow { fwRectangular, fwHamming, fwHanning, fwBlackman, fwGaussian, fwWelch, fwParzen };

// Weight of sample i of an N-point window. Any value outside the enumeration gives 1.
float CalcWindowFunc(int32_t Window, int32_t i, int32_t N);

// The table routines work on 2^Order elements with w(i) = CalcWindowFunc(Window, i, 2^Order).
// Weights in 1.15 fixed point (32767 = 1.0), rounded.
void GenWindowTableInt(int32_t* Table, int32_t Window, int32_t Order);
void GenWindowTableFloat(float* Table, int32_t Window, int32_t Order);
// Data[i] = w(i) * Data[i], truncated toward zero.
void CalcWindowInt(int32_t* Data, int32_t Window, int32_t Order);
void CalcWindowFloat(float* Data, int32_t Window, int32_t Order);
