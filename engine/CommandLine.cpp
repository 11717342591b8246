/*
 * Keeps the argument list behind one mutex; the getter returns a copy, so a reader never sees a
 * half-replaced list.
 */
#include "engine/CommandLine.h"

#include <mutex>

namespace {

std::mutex gLock;
std::vector<std::string> gArguments;

}  // namespace

void SetCommandLineArguments(std::vector<std::string> Arguments) {
  std::lock_guard<std::mutex> guard(gLock);
  gArguments = std::move(Arguments);
}

std::vector<std::string> CommandLineArguments() {
  std::lock_guard<std::mutex> guard(gLock);
  return gArguments;
}
