/*
 * Evaluates window weights in extended precision and either tabulates them or multiplies them into
 * data over 2^Order elements, in float or in 1.15 fixed point. Every routine goes through
 * CalcWindowFunc, so the fixed-point weights come from the float-rounded value.
 */
#include "dsp/FFTWindow.h"

#include <cmath>

namespace {

constexpr long double kTwoPi = 2.0L * 3.14159265358979323846264338327950288L;

// The cosine windows are the periodic forms (i/N, not i/(N-1)), symmetric about N/2.
long double Weight(int32_t Window, long double i, long double n) {
  // d runs from -n/(n+1) at i = 0 to 0 at i = n/2, so Welch and Parzen never reach zero: for n = 8
  // and i = 0, d = -8/9, which gives Welch 17/81 and Parzen 1/9.
  const long double d = (2 * i - n) / (n + 1);
  switch (Window) {
    case fwHamming: return 0.54L - 0.46L * std::cos(kTwoPi * i / n);
    case fwHanning: return 0.5L - 0.5L * std::cos(kTwoPi * i / n);
    case fwBlackman:
      return 0.42L - 0.5L * std::cos(kTwoPi * i / n) + 0.08L * std::cos(2 * kTwoPi * i / n);
    // At i = 0 the exponent is -5, a weight of about 0.0067; at i = n/2 the weight is 1.
    case fwGaussian: return std::exp(-5.0L * (2 * i - n) * (2 * i - n) / (n * n));
    case fwWelch: return 1 - d * d;
    case fwParzen: return 1 - std::fabs(d);
    default: return 1;
  }
}

// Orders the table routines accept: the data arrays hold at most 4097 elements.
bool ValidOrder(int32_t Order) { return Order >= 0 && Order <= 12; }

}  // namespace

float CalcWindowFunc(int32_t Window, int32_t i, int32_t N) {
  return static_cast<float>(Weight(Window, i, N));
}

void GenWindowTableInt(int32_t* Table, int32_t Window, int32_t Order) {
  if (Table == nullptr || !ValidOrder(Order)) return;
  const int32_t n = int32_t{1} << Order;
  for (int32_t i = 0; i < n; ++i)
    Table[i] = static_cast<int32_t>(std::floor(static_cast<long double>(CalcWindowFunc(Window, i, n)) * 32767 + 0.5L));
}

void GenWindowTableFloat(float* Table, int32_t Window, int32_t Order) {
  if (Table == nullptr || !ValidOrder(Order)) return;
  const int32_t n = int32_t{1} << Order;
  for (int32_t i = 0; i < n; ++i) Table[i] = CalcWindowFunc(Window, i, n);
}

void CalcWindowInt(int32_t* Data, int32_t Window, int32_t Order) {
  if (Data == nullptr || !ValidOrder(Order)) return;
  const int32_t n = int32_t{1} << Order;
  for (int32_t i = 0; i < n; ++i)
    Data[i] = static_cast<int32_t>(std::trunc(static_cast<long double>(CalcWindowFunc(Window, i, n)) * Data[i]));
}

void CalcWindowFloat(float* Data, int32_t Window, int32_t Order) {
  if (Data == nullptr || !ValidOrder(Order)) return;
  const int32_t n = int32_t{1} << Order;
  for (int32_t i = 0; i < n; ++i) Data[i] = CalcWindowFunc(Window, i, n) * Data[i];
}
