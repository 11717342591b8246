/*
 * Creates per-process scratch folders with mkdtemp, trying the runtime folder first and the system
 * temporary folder after, and removes them again without throwing.
 */
#include "platform/fs/PrivateFolder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

std::string TryMake(const std::string& Parent, const std::string& Prefix) {
  if (Parent.empty()) return "";
  std::string pattern = Parent + "/" + Prefix + "-XXXXXX";
  // mkdtemp rewrites the X's in place, so the pattern is copied into a writable, zero-terminated
  // buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return "";
  return buffer.data();
}

}  // namespace

std::string MakePrivateFolder(const std::string& Prefix) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr)
    if (std::string folder = TryMake(runtime, Prefix); !folder.empty()) return folder;
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  // When the temporary folder cannot be found, /tmp is tried instead.
  return error ? TryMake("/tmp", Prefix) : TryMake(temp.string(), Prefix);
}

void RemovePrivateFolder(const std::string& Folder) {
  if (Folder.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(Folder, error);
}
