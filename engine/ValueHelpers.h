#pragma once
// The library's small value and memory helpers, called by name throughout the engine.
#include <cstddef>
#include <cstdint>

inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
// The lower bound is tested first, so Lo wins when the bounds are crossed.
inline int32_t MinMax(int32_t Value, int32_t Lo, int32_t Hi) {
  if (Value < Lo) return Lo;
  if (Value > Hi) return Hi;
  return Value;
}
// Like MinMax, with the bounds in either order.
inline int32_t Limit(int32_t Value, int32_t A, int32_t B) {
  return A <= B ? MinMax(Value, A, B) : MinMax(Value, B, A);
}
inline bool InMinMax(int32_t Value, int32_t Lo, int32_t Hi) { return Lo <= Value && Value <= Hi; }
inline bool InRange(int32_t Value, int32_t A, int32_t B) {
  return A <= B ? InMinMax(Value, A, B) : InMinMax(Value, B, A);
}

inline void SwapSmall(int16_t& a, int16_t& b) { const int16_t t = a; a = b; b = t; }
inline void SwapInt(int32_t& a, int32_t& b) { const int32_t t = a; a = b; b = t; }
inline void SwapLong(int32_t& a, int32_t& b) { const int32_t t = a; a = b; b = t; }

template <typename T>
inline void incHuge(T*& Pointer, std::ptrdiff_t n) {
  Pointer = reinterpret_cast<T*>(reinterpret_cast<char*>(Pointer) + n);
}

void GlobalFillMem(void* Pointer, int32_t n, uint8_t Value);
// Repeats a 32-bit value; a trailing part shorter than 4 bytes gets the value's low byte.
void GlobalFillLong(void* Pointer, int32_t n, uint32_t Value);
// Overlapping areas are handled.
void GlobalMoveMem(const void* Source, void* Destination, int32_t n);
bool GlobalCmpMem(const void* a, const void* b, int32_t n);
