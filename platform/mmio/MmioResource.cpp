/*
 * Keeps one process-wide map from the upper-cased name and type to a pointer and a size, guarded
 * by a single mutex that register, unregister and find each take. Only the pointer is stored, so
 * the caller's bytes must stay valid for as long as they are registered.
 */
#include "platform/mmio/MmioResource.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <utility>

namespace {

struct Blob {
  const void* Data;
  int32_t Size;
};

using Key = std::pair<std::string, std::string>;

// Both key parts pass through here, so "wave" and "WAVE" reach the same entry; each byte goes
// through unsigned char before toupper.
std::string Upper(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return Text;
}

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::map<Key, Blob>& Blobs() {
  static std::map<Key, Blob> blobs;
  return blobs;
}

}  // namespace

void mmioRegisterResource(const std::string& Name, const std::string& Type, const void* Data, int32_t Size) {
  std::lock_guard<std::mutex> guard(Lock());
  Blobs()[{Upper(Name), Upper(Type)}] = Blob{Data, Size};
}

void mmioUnregisterResource(const std::string& Name, const std::string& Type) {
  std::lock_guard<std::mutex> guard(Lock());
  Blobs().erase({Upper(Name), Upper(Type)});
}

bool mmioFindResource(const std::string& Name, const std::string& Type, const void*& Data, int32_t& Size) {
  std::lock_guard<std::mutex> guard(Lock());
  const auto it = Blobs().find({Upper(Name), Upper(Type)});
  // A blob registered with a null pointer or a negative size stays in the map but is reported as
  // absent, and Data and Size are left untouched.
  if (it == Blobs().end() || it->second.Data == nullptr || it->second.Size < 0) return false;
  Data = it->second.Data;
  Size = it->second.Size;
  return true;
}
