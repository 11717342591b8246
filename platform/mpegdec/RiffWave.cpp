/*
 * Walks the chunks of a RIFF/WAVE file to find the format tag of the fmt chunk and the offset and
 * size of the data chunk, reading with pread at absolute offsets. A file that does not start with
 * RIFF and WAVE comes back with IsRiffWave false; a WAVE file missing either chunk comes back with
 * the matching Has flag false.
 */
#include "platform/mpegdec/RiffWave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

bool ReadAt(int Fd, int64_t Offset, void* Buffer, size_t Bytes) {
  return pread(Fd, Buffer, Bytes, Offset) == static_cast<ssize_t>(Bytes);
}

}  // namespace

TRiffWaveData ReadRiffWave(int Fd) {
  TRiffWaveData result;
  struct stat st {};
  uint8_t head[12];
  if (fstat(Fd, &st) != 0 || !ReadAt(Fd, 0, head, sizeof head)) return result;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return result;
  result.IsRiffWave = true;
  const int64_t fileSize = st.st_size;
  // A RIFF length that claims more than the file holds is common in cut files; trust the file.
  const int64_t riffEnd = std::min<int64_t>(fileSize, 8 + static_cast<int64_t>(Le32(head + 4)));
  int64_t pos = 12;
  // The walk ends once both chunks are found, or when no full 8-byte chunk header fits before
  // riffEnd.
  while (pos + 8 <= riffEnd && !(result.HasFormat && result.HasData)) {
    uint8_t chunk[10];
    if (!ReadAt(Fd, pos, chunk, 8)) break;
    const int64_t size = Le32(chunk + 4);
    const int64_t body = pos + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !result.HasFormat && size >= 2 && ReadAt(Fd, body, chunk + 8, 2)) {
      result.HasFormat = true;
      result.FormatTag = static_cast<uint16_t>(chunk[8] | (chunk[9] << 8));
    } else if (std::memcmp(chunk, "data", 4) == 0 && !result.HasData) {
      result.HasData = true;
      result.DataOffset = body;
      const int64_t available = std::max<int64_t>(0, fileSize - body);
      // A zero or oversized data length is read as running to the end of the file.
      result.DataSize = (size == 0 || size > available) ? available : size;
    }
    // Chunk bodies are padded to an even length, so a 5-byte chunk at 12 puts the next header at
    // 12 + 8 + 5 + 1 = 26.
    pos = body + size + (size & 1);
  }
  return result;
}

TRiffWaveData ReadRiffWave(const std::string& FileName) {
  const int fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  TRiffWaveData result = ReadRiffWave(fd);
  close(fd);
  return result;
}
