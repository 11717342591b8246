#pragma once
// Readers that only take a path get the fuzzer's input as a file in /dev/shm: memory backed, so
// a million runs cost no disk, and private to this process by its id.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

class TFuzzInputFile {
 public:
  explicit TFuzzInputFile(const std::string& Suffix)
      : FPath("/dev/shm/tarq-fuzz-" + std::to_string(::getpid()) + Suffix) {}
  ~TFuzzInputFile() { ::unlink(FPath.c_str()); }
  TFuzzInputFile(const TFuzzInputFile&) = delete;
  TFuzzInputFile& operator=(const TFuzzInputFile&) = delete;

  // Replaces the file's content with the input; the path on success, empty otherwise.
  const std::string& Write(const uint8_t* Data, size_t Size) {
    static const std::string none;
    const int fd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return none;
    size_t done = 0;
    while (done < Size) {
      const ssize_t n = ::write(fd, Data + done, Size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == Size ? FPath : none;
  }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};
