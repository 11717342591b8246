/*
 * Declares 32-bit scaling helpers: multiply-then-divide rounding down, to nearest or up, a 16-bit
 * divide with remainder, shifts with masked counts, linear range mapping and an exact product
 * compare.
 */
#pragma once
// Integer scaling with 64-bit intermediate products; callers keep quotients within 32 bits.
#include <cstdint>

int32_t MulDiv32(int32_t a, int32_t b, int32_t c);
int32_t MulDiv32RN(int32_t a, int32_t b, int32_t c);
uint32_t MulDivRD(uint32_t a, uint32_t b, uint32_t c);
uint32_t MulDivRN(uint32_t a, uint32_t b, uint32_t c);
uint32_t MulDivRU(uint32_t a, uint32_t b, uint32_t c);
void DivMod32(int32_t Dividend, uint16_t Divisor, uint16_t& Result, uint16_t& Remainder);
int32_t Sal(int32_t Value, int32_t Shift);
int32_t Sar(int32_t Value, int32_t Shift);
int32_t RangeScale(int32_t Value, int32_t Min, int32_t Max, int32_t NewMin, int32_t NewMax);
int32_t RangeScaleRN(int32_t Value, int32_t Min, int32_t Max, int32_t NewMin, int32_t NewMax);
bool MulCompare(int32_t a, int32_t b, int32_t c, int32_t d);
