#pragma once
// A small tmpfs of the test's own, so that the disk can be filled or made read-only for real.
// Mounting needs root (as in CI); elsewhere the tests that need it skip.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class TSmallDisk {
 public:
  explicit TSmallDisk(const std::filesystem::path& Where) : FPath(Where) {
    std::filesystem::create_directories(FPath);
    FMounted = ::geteuid() == 0 && ::mount("tmpfs", FPath.c_str(), "tmpfs", 0, "size=4m,mode=0755") == 0;
  }
  ~TSmallDisk() {
    if (FMounted) ::umount2(FPath.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return FMounted; }
  const std::filesystem::path& Path() const { return FPath; }
  bool MakeReadOnly() { return ::mount(nullptr, FPath.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=4m") == 0; }
  // Takes every free block with a filler file.
  void Fill() {
    const int fd = ::open((FPath / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }

 private:
  std::filesystem::path FPath;
  bool FMounted = false;
};

