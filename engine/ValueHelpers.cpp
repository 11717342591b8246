/*
 * Memory helpers over signed byte counts; a count of zero or less does nothing, and for the
 * compare it reports the areas equal.
 */
#include "engine/ValueHelpers.h"

#include <cstring>

void GlobalFillMem(void* Pointer, int32_t n, uint8_t Value) {
  if (n > 0) std::memset(Pointer, Value, static_cast<size_t>(n));
}

void GlobalFillLong(void* Pointer, int32_t n, uint32_t Value) {
  if (n <= 0) return;
  auto* bytes = static_cast<uint8_t*>(Pointer);
  const int32_t whole = n / 4;
  // memcpy writes each word in machine byte order without needing alignment. For example, n = 10
  // writes two whole words and then 2 bytes of the value's low byte.
  for (int32_t i = 0; i < whole; ++i) std::memcpy(bytes + 4 * i, &Value, 4);
  std::memset(bytes + 4 * whole, static_cast<uint8_t>(Value & 0xFF), static_cast<size_t>(n % 4));
}

void GlobalMoveMem(const void* Source, void* Destination, int32_t n) {
  if (n > 0) std::memmove(Destination, Source, static_cast<size_t>(n));
}

bool GlobalCmpMem(const void* a, const void* b, int32_t n) {
  return n <= 0 || std::memcmp(a, b, static_cast<size_t>(n)) == 0;
}
