#pragma once
// The shared real-world files, read from where they lie; tests skip when they are absent.
#include <filesystem>
#include <string>

#include "playlist/EntryLocation.h"

inline std::string TestDataPath(const std::string& Relative) {
  return NormalisePath(std::string(TARQ_TESTDATA_DIR) + "/" + Relative);
}

#define SKIP_WITHOUT_TESTDATA()                                                \
  if (!std::filesystem::exists(TARQ_TESTDATA_DIR)) GTEST_SKIP() << "no " TARQ_TESTDATA_DIR
