/*
 * Serves reads from a window Start..End of one open regular file, and every offset the caller sees
 * is relative to FStart. Open sets the window to the whole file and SetWindow may narrow it later.
 * Read and Seek move the shared position FPos and go through a 64 KiB buffer, while ReadAt reads
 * straight from the file without touching FPos or the buffer.
 */
#include "platform/mpegdec/WindowFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
constexpr int64_t kBufferBytes = 64 * 1024;
}

bool TWindowFile::Open(const std::string& Name) {
  Close();
  FFd = open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0) return false;
  struct stat st {};
  // Anything but a regular file is refused, so FFileSize taken from st_size is a real length.
  if (fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return false;
  }
  FFileSize = st.st_size;
  SetWindow(0, FFileSize);
  return true;
}

void TWindowFile::Close() {
  if (FFd >= 0) close(FFd);
  FFd = -1;
  FFileSize = FStart = FEnd = FPos = FBufferPos = FBufferFill = 0;
}

void TWindowFile::SetWindow(int64_t Start, int64_t Length) {
  FStart = std::clamp<int64_t>(Start, 0, FFileSize);
  // Start is clamped first, then the end: a file of 1000 bytes with Start 900 and Length 500 gives
  // 900..1000, and a negative Length gives an empty window.
  FEnd = std::clamp<int64_t>(FStart + std::max<int64_t>(Length, 0), FStart, FFileSize);
  // Buffered bytes belong to the old window, so they are dropped along with the position.
  FPos = FBufferPos = FBufferFill = 0;
}

bool TWindowFile::ReadAt(int64_t Offset, void* Buffer, int64_t Bytes) const {
  if (Offset < 0 || Bytes < 0 || Offset + Bytes > FEnd - FStart) return false;
  auto* out = static_cast<uint8_t*>(Buffer);
  while (Bytes > 0) {
    const ssize_t n = pread(FFd, out, static_cast<size_t>(Bytes), FStart + Offset);
    if (n < 0 && errno == EINTR) continue;
    // pread may return fewer bytes than asked, and the loop goes on; a zero return means the file
    // ended before the window did, which fails the whole read.
    if (n <= 0) return false;
    out += n;
    Offset += n;
    Bytes -= n;
  }
  return true;
}

int64_t TWindowFile::Read(void* Buffer, int64_t Bytes) {
  if (FFd < 0 || Bytes < 0) return -1;
  auto* out = static_cast<uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Bytes && FPos < FEnd - FStart) {
    // A refill happens only when FPos has left the buffered range, so a Seek back into the buffer
    // reuses it.
    if (FPos < FBufferPos || FPos >= FBufferPos + FBufferFill) {
      const int64_t fill = std::min(kBufferBytes, FEnd - FStart - FPos);
      FBuffer.resize(static_cast<size_t>(kBufferBytes));
      // Bytes already copied are reported rather than an error.
      if (!ReadAt(FPos, FBuffer.data(), fill)) return done > 0 ? done : -1;
      FBufferPos = FPos;
      FBufferFill = fill;
    }
    const int64_t n = std::min(Bytes - done, FBufferPos + FBufferFill - FPos);
    std::memcpy(out + done, FBuffer.data() + (FPos - FBufferPos), static_cast<size_t>(n));
    done += n;
    FPos += n;
  }
  return done;
}

int64_t TWindowFile::Seek(int64_t Offset, int Whence) {
  int64_t base = 0;
  if (Whence == SEEK_CUR) base = FPos;
  else if (Whence == SEEK_END) base = FEnd - FStart;
  else if (Whence != SEEK_SET) return -1;
  const int64_t target = base + Offset;
  // Positions past the end are allowed; Read then returns 0.
  if (target < 0) return -1;
  FPos = target;
  return FPos;
}
