/*
 * Keeps the two application hooks in globals guarded by one mutex. Each call copies the hook under
 * the lock and runs the copy after releasing it, so a hook may itself install hooks without
 * deadlocking.
 */
#include "platform/msgloop/AppHooks.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex gLock;
TErrorDisplayHook gErrorDisplay;
TBusyCursorHook gBusyCursor;

template <typename THook>
THook Current(const THook& Hook) {
  std::lock_guard<std::mutex> guard(gLock);
  return Hook;
}

template <typename THook>
void Install(THook& Slot, THook Hook) {
  std::lock_guard<std::mutex> guard(gLock);
  Slot = std::move(Hook);
}

}  // namespace

void SetErrorDisplayHook(TErrorDisplayHook Hook) { Install(gErrorDisplay, std::move(Hook)); }
void SetBusyCursorHook(TBusyCursorHook Hook) { Install(gBusyCursor, std::move(Hook)); }

void ShowApplicationError(const std::string& Text) {
  if (const TErrorDisplayHook hook = Current(gErrorDisplay)) return hook(Text);
  std::fprintf(stderr, "Error: %s\n", Text.c_str());
}

// Without a hook the cursor request is simply ignored.
void SetBusyCursor(bool Busy) {
  if (const TBusyCursorHook hook = Current(gBusyCursor)) hook(Busy);
}
