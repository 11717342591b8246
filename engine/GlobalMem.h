#pragma once
// Zero-filled heap blocks for formats and buffers. Each block remembers its size.
#include <cstdint>

// Throws std::bad_alloc when memory is exhausted.
void* GlobalAllocMem(int32_t Size);
template <typename T>
void GlobalFreeMem(T*& Pointer);
void GlobalFreeBlock(void* Pointer);
// Frees the old block and gives a new zero-filled one; the old contents are not kept.
template <typename T>
void GlobalReAllocMem(T*& Pointer, int32_t Size) {
  GlobalFreeMem(Pointer);
  Pointer = static_cast<T*>(GlobalAllocMem(Size));
}
int32_t GlobalMemSize(const void* Pointer);

template <typename T>
void GlobalFreeMem(T*& Pointer) {
  if (Pointer == nullptr) return;
  GlobalFreeBlock(const_cast<void*>(static_cast<const void*>(Pointer)));
  Pointer = nullptr;
}
