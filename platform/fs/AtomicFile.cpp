#include "platform/fs/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::optional<std::string> ReadWholeFile(const std::string& Path) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;  // a directory or an I/O error: not a readable file
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

namespace {

bool Fail(std::string* Error, const std::string& What, int Code) {
  if (Error) *Error = What + ": " + std::strerror(Code);
  return false;
}

bool WriteAll(int Fd, const std::string& Data) {
  size_t done = 0;
  while (done < Data.size()) {
    const ssize_t n = ::write(Fd, Data.data() + done, Data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The rename is durable only once the folder's entry is on disk; without it a power cut right
// after a save can bring back the old file. Not all file systems can sync a folder, and the new
// file is complete either way, so a failure here is no failure of the save.
void SyncFolderOf(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : Path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::string& Path, const std::string& Data, std::string* Error) {
  std::string temp = Path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Fail(Error, "cannot create a temporary file beside " + Path, errno);
  // Keep the permissions of the file being replaced; new files get the usual 0644 less umask.
  struct stat existing{};
  if (::stat(Path.c_str(), &existing) == 0) {
    ::fchmod(fd, existing.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  if (!WriteAll(fd, Data) || ::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(Error, "cannot write " + Path, code);
  }
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return Fail(Error, "cannot write " + Path, code);
  }
  if (::rename(temp.c_str(), Path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return Fail(Error, "cannot replace " + Path, code);
  }
  SyncFolderOf(Path);
  return true;
}
