/*
 * Holds one message box handler behind a mutex, both created on first use through function-local
 * statics. ShowMessageBox copies the handler under the lock and calls it outside, falling back to
 * stderr when none is set.
 */
#include "platform/msgloop/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex& HandlerLock() {
  static std::mutex lock;
  return lock;
}

TMessageBoxHandler& Handler() {
  static TMessageBoxHandler handler;
  return handler;
}

}  // namespace

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler_) {
  std::lock_guard<std::mutex> guard(HandlerLock());
  TMessageBoxHandler previous = std::move(Handler());
  Handler() = std::move(Handler_);
  return previous;
}

void ShowMessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags) {
  TMessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> guard(HandlerLock());
    handler = Handler();
  }
  if (handler) {
    handler(Text, Caption, Flags);
  } else {
    // The caption and ": " are left out when the caption is empty.
    std::fprintf(stderr, "%s%s%s\n", Caption.c_str(), Caption.empty() ? "" : ": ", Text.c_str());
  }
}
