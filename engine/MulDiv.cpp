/*
 * Multiply-then-divide and shift helpers that form the product in 64 bits, so a*b may exceed 32
 * bits as long as the quotient fits; the variants differ in how they round.
 */
#include "engine/MulDiv.h"

#include <cmath>

int32_t MulDiv32(int32_t a, int32_t b, int32_t c) {
  return static_cast<int32_t>(static_cast<int64_t>(a) * b / c);
}

// Rounds half away from zero: 15/4 gives q 3 and r 3, and 6/4 adds 1, so 4; -15/4 gives -4.
int32_t MulDiv32RN(int32_t a, int32_t b, int32_t c) {
  const int64_t product = static_cast<int64_t>(a) * b;
  const auto q = static_cast<int32_t>(product / c);
  const auto r = static_cast<int32_t>(product % c);
  // The doubled remainder is a 32-bit quantity, as in the original arithmetic.
  const auto twice = static_cast<int32_t>(static_cast<uint32_t>(r) * 2u);
  return q + twice / c;
}

// With a=10, b=3 and c=4: down gives 30/4 = 7, nearest gives (30+2)/4 = 8, up gives (30+3)/4 = 8.
uint32_t MulDivRD(uint32_t a, uint32_t b, uint32_t c) {
  return static_cast<uint32_t>(static_cast<uint64_t>(a) * b / c);
}

uint32_t MulDivRN(uint32_t a, uint32_t b, uint32_t c) {
  return static_cast<uint32_t>((static_cast<uint64_t>(a) * b + c / 2) / c);
}

uint32_t MulDivRU(uint32_t a, uint32_t b, uint32_t c) {
  return static_cast<uint32_t>((static_cast<uint64_t>(a) * b + c - 1) / c);
}

// A negative dividend is divided as its unsigned bit pattern, and both results keep only their low
// 16 bits.
void DivMod32(int32_t Dividend, uint16_t Divisor, uint16_t& Result, uint16_t& Remainder) {
  const auto dividend = static_cast<uint32_t>(Dividend);
  Result = static_cast<uint16_t>(dividend / Divisor);
  Remainder = static_cast<uint16_t>(dividend % Divisor);
}

// The count is masked to 0..31, so a shift of 33 acts as 1; bits pushed past the top are dropped.
int32_t Sal(int32_t Value, int32_t Shift) {
  return static_cast<int32_t>(static_cast<uint32_t>(Value) << (Shift & 31));
}

int32_t Sar(int32_t Value, int32_t Shift) { return Value >> (Shift & 31); }

// Maps Min..Max linearly onto NewMin..NewMax, truncating: 5 in 0..10 onto 0..100 gives 500/10 =
// 50.
int32_t RangeScale(int32_t Value, int32_t Min, int32_t Max, int32_t NewMin, int32_t NewMax) {
  const int64_t sum = static_cast<int64_t>(Value - Min) * NewMax + static_cast<int64_t>(Max - Value) * NewMin;
  return static_cast<int32_t>(sum / (static_cast<int64_t>(Max) - Min));
}

int32_t RangeScaleRN(int32_t Value, int32_t Min, int32_t Max, int32_t NewMin, int32_t NewMax) {
  const double sum = (static_cast<double>(Value) - Min) * NewMax + (static_cast<double>(Max) - Value) * NewMin;
  // Ties go to the even neighbour, like the rounding of the original run-time library.
  return static_cast<int32_t>(std::nearbyint(sum / (static_cast<double>(Max) - Min)));
}

// Exact cross-product test: 2*6 and 3*4 compare equal.
bool MulCompare(int32_t a, int32_t b, int32_t c, int32_t d) {
  return static_cast<int64_t>(a) * b == static_cast<int64_t>(c) * d;
}
