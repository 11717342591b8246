// File-name services of the wave file routines.
#include <cstdlib>
#include <random>

#include "platform/mmio/MmioNames.h"
#include "sources/WaveIO.h"

bool wioGetFullPathName(std::string& Name) {
  if (Name.empty()) return false;
  Name = mmioFullPathName(Name);
  return true;
}

bool wioFileExists(const std::string& Name) { return mmioFileExists(Name); }

bool wioFileDelete(const std::string& Name) { return mmioDeleteFile(Name); }

void wioExtractPath(std::string& Path) {
  const size_t cut = Path.find_last_of("/\\:");
  Path.erase(cut == std::string::npos ? 0 : cut + 1);
}

bool wioFileCreateTemp(std::string& Name) {
  if (Name.empty()) Name = mmioTempDirectory() + "/";
  wioExtractPath(Name);
  std::string directory = Name.empty() ? std::string(".") : Name;
  if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  static std::minstd_rand random{std::random_device{}()};
  const std::string temp = mmioTempFileName(directory, "w", static_cast<unsigned>(random() % 256));
  if (temp.empty()) return false;
  // Only the name is reserved; the file is created again by whoever writes it.
  mmioDeleteFile(temp);
  Name = temp;
  return true;
}
