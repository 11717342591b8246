#pragma once
// Entry points of a library opened at run time, looked up into typed slots.
#include <dlfcn.h>

template <typename F>
bool LookupSymbol(void* Library, const char* Name, F& Slot) {
  Slot = reinterpret_cast<F>(dlsym(Library, Name));
  return Slot != nullptr;
}
