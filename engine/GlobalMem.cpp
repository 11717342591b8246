#include "engine/GlobalMem.h"

#include <cstdlib>
#include <new>

namespace {
// The size sits in front of the block; the padding keeps the block 16-byte aligned.
constexpr size_t kPrefix = 16;
}

void* GlobalAllocMem(int32_t Size) {
  if (Size < 0) throw std::bad_alloc();
  auto* raw = static_cast<char*>(std::calloc(1, kPrefix + static_cast<size_t>(Size)));
  if (raw == nullptr) throw std::bad_alloc();
  *reinterpret_cast<int32_t*>(raw) = Size;
  return raw + kPrefix;
}

void GlobalFreeBlock(void* Pointer) {
  if (Pointer != nullptr) std::free(static_cast<char*>(Pointer) - kPrefix);
}

int32_t GlobalMemSize(const void* Pointer) {
  if (Pointer == nullptr) return 0;
  return *reinterpret_cast<const int32_t*>(static_cast<const char*>(Pointer) - kPrefix);
}
