#pragma once
// A read-only byte range of a file (the whole file, or the "data" chunk of a WAVE file) seen
// as a stream of its own, with a read buffer so the decoder's many small reads stay cheap.
#include <cstdint>
#include <string>
#include <vector>

class TWindowFile {
 public:
  TWindowFile() = default;
  ~TWindowFile() { Close(); }
  TWindowFile(const TWindowFile&) = delete;
  TWindowFile& operator=(const TWindowFile&) = delete;

  bool Open(const std::string& Name);
  void Close();
  int Fd() const { return FFd; }
  int64_t FileSize() const { return FFileSize; }
  // Restricts the stream to Start .. Start + Length of the file (clamped to it).
  void SetWindow(int64_t Start, int64_t Length);
  int64_t Length() const { return FEnd - FStart; }

  // Stream calls, relative to the window; -1 on failure.
  int64_t Read(void* Buffer, int64_t Bytes);
  int64_t Seek(int64_t Offset, int Whence);
  // Random access that leaves the stream position alone.
  bool ReadAt(int64_t Offset, void* Buffer, int64_t Bytes) const;

 private:
  int FFd = -1;
  int64_t FFileSize = 0;
  int64_t FStart = 0;
  int64_t FEnd = 0;
  int64_t FPos = 0;  // window-relative
  std::vector<uint8_t> FBuffer;
  int64_t FBufferPos = 0;  // window-relative offset of FBuffer[0]
  int64_t FBufferFill = 0;
};
