/*
 * Makes a uniquely named scratch directory under the system temporary folder, and deletes it with
 * all its contents on destruction.
 */
#include "RiffImage.h"

#include <cstdlib>
#include <filesystem>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarq-wave-XXXXXX").string();
  const char* made = ::mkdtemp(pattern.data());
  FPath = made != nullptr ? std::string(made) : std::string();
}

TempDir::~TempDir() {
  std::error_code error;
  if (!FPath.empty()) std::filesystem::remove_all(FPath, error);
}
