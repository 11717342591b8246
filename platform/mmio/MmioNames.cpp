/*
 * Path and file helpers on POSIX calls and std::filesystem: absolute names, existence checks,
 * deletion, renaming, unique temporary files, the temporary folder and free space.
 */
#include "platform/mmio/MmioNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::string mmioFullPathName(const std::string& Name) {
  if (Name.empty()) return {};
  std::error_code error;
  const auto full = std::filesystem::absolute(Name, error);
  // When the name cannot be made absolute, it is returned unchanged rather than empty.
  if (error) return Name;
  return full.lexically_normal().string();
}

bool mmioFileExists(const std::string& Name) {
  struct stat st {};
  return !Name.empty() && ::stat(Name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool mmioDeleteFile(const std::string& Name) { return !Name.empty() && ::unlink(Name.c_str()) == 0; }

bool mmioRenameFile(const std::string& From, const std::string& To) {
  return std::rename(From.c_str(), To.c_str()) == 0;
}

std::string mmioTempFileName(const std::string& Directory, const std::string& Prefix, unsigned Unique) {
  const std::string dir = Directory.empty() ? std::string(".") : Directory;
  // Tries up to 65536 hexadecimal names counting up from Unique and wrapping, e.g. Unique 0xFFFE
  // gives FFFE, FFFF, 0; O_EXCL makes creation fail on an existing name, so only a file this call
  // created is returned, and any error other than EEXIST ends the search.
  for (unsigned attempt = 0; attempt < 0x10000; ++attempt) {
    char number[16];
    std::snprintf(number, sizeof number, "%X", (Unique + attempt) & 0xFFFFu);
    const std::string name = dir + "/" + Prefix + number + ".tmp";
    const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

std::string mmioTempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] != '\0' ? std::string(dir) : std::string("/tmp");
}

long long mmioFreeDiskSpace(const std::string& Path) {
  struct statvfs st {};
  if (::statvfs(Path.c_str(), &st) != 0) return -1;
  // Space open to unprivileged users: available blocks times the fragment size.
  return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
}
