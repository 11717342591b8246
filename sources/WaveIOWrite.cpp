// Creating wave files, and whole-file load and save.
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/GlobalMem.h"
#include "sources/WaveIO.h"
#include "sources/WaveIOBlock.h"

namespace {

constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kCue = mmioFOURCC('c', 'u', 'e', ' ');
constexpr FOURCC kPlst = mmioFOURCC('p', 'l', 's', 't');

// Starts a RIFF WAVE, writes a complete "fmt" chunk and leaves the handle inside a newly created
// "data" chunk, so later writes append samples and FinishWrittenFile closes both open chunks.
bool WriteHeaders(PWAVEIOCB Block) {
  HMMIO h = Block->Handle;
  Block->RiffChunk = MMCKINFO{0, 0, kFormWAVE, 0, 0};
  if (mmioCreateChunk(h, &Block->RiffChunk, MMIO_CREATERIFF) != 0) return false;
  MMCKINFO fmt{kFmt, 0, 0, 0, 0};
  if (mmioCreateChunk(h, &fmt, 0) != 0) return false;
  const int32_t size = wioSizeOfWaveFormat(&Block->Format);
  if (mmioWrite(h, &Block->Format, size) != size) return false;
  if (mmioAscend(h, &fmt, 0) != 0) return false;
  Block->DataChunk = MMCKINFO{kData, 0, 0, 0, 0};
  return mmioCreateChunk(h, &Block->DataChunk, 0) == 0;
}

// Moves Size bytes from the source's current position through one buffer of that size.
int32_t CopyData(HMMIO Source, HMMIO Destination, int32_t Size) {
  if (Size <= 0) return 0;
  char* buffer = nullptr;
  try {
    buffer = static_cast<char*>(GlobalAllocMem(Size));
  } catch (const std::bad_alloc&) {
    return wioErrNoMemory;
  }
  const bool ok = mmioRead(Source, buffer, Size) == Size && mmioWrite(Destination, buffer, Size) == Size;
  GlobalFreeMem(buffer);
  return ok ? 0 : wioErrFile;
}

// wioFileCreateTemp cuts the name to its directory, so the temporary name lies in Path's
// directory.
std::string SiblingTemp(const char* Path) {
  std::string name = Path;
  return wioFileCreateTemp(name) ? name : std::string();
}

}  // namespace

int32_t wioWriteFileInfo(PWAVEIOCB Block, const char* Path) {
  if (Block == nullptr || Path == nullptr || Path[0] == '\0') return wioErrBadParam;
  // The path is copied before opening so a failure leaves the block's old FilePath in place; the
  // partly made file is deleted.
  char* path = wio_detail::CopyBytes(Path, static_cast<int32_t>(std::strlen(Path)));
  if (path == nullptr) return wioErrNoMemory;
  Block->Handle = mmioOpen(Path, nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
  if (Block->Handle == nullptr || !WriteHeaders(Block)) {
    wioFileClose(Block->Handle, Block->ResourceHandle);
    wioFileDelete(Path);
    GlobalFreeMem(path);
    return wioErrFile;
  }
  GlobalFreeMem(Block->FilePath);
  Block->FilePath = path;
  Block->Flags = wioFile;
  Block->DataOffset = static_cast<int32_t>(Block->DataChunk.dwDataOffset);
  Block->TotalSamples = wioBytesToSamples(&Block->Format, Block->DataBytes);
  Block->FirstSample = 0;
  Block->LastSample = Block->TotalSamples;
  return 0;
}

int32_t RiffCopyChunk(HMMIO Source, HMMIO Destination, const MMCKINFO* Chunk) {
  if (Source == nullptr || Destination == nullptr || Chunk == nullptr) return wioErrBadParam;
  MMCKINFO copy{Chunk->ckid, 0, 0, 0, 0};
  if (mmioCreateChunk(Destination, &copy, 0) != 0) return wioErrFile;
  // The source must already be at the chunk's payload.
  const int32_t result = CopyData(Source, Destination, static_cast<int32_t>(Chunk->cksize));
  if (result != 0) return result;
  return mmioAscend(Destination, &copy, 0) == 0 ? 0 : wioErrFile;
}

int32_t RiffCopyList(HMMIO Source, HMMIO Destination, const MMCKINFO* Chunk) {
  if (Source == nullptr || Destination == nullptr || Chunk == nullptr) return wioErrBadParam;
  MMCKINFO copy{0, 0, Chunk->fccType, 0, 0};
  if (mmioCreateChunk(Destination, &copy, MMIO_CREATELIST) != 0) return wioErrFile;
  // A list's size includes its 4-byte type, which mmioCreateChunk writes itself, so 4 fewer bytes
  // are copied.
  const int32_t result = CopyData(Source, Destination, static_cast<int32_t>(Chunk->cksize) - 4);
  if (result != 0) return result;
  return mmioAscend(Destination, &copy, 0) == 0 ? 0 : wioErrFile;
}

// Copies only the "cue " and "plst" chunks that come first in the source, stopping at any other
// chunk, at a chunk past the outer end (wioErrFile) or at a failed ascend; the source is then
// sought back to its first chunk.
int32_t wioWaveCopyUselessChunks(PWAVEIOCB Source, PWAVEIOCB Destination) {
  if (Source == nullptr || Destination == nullptr || Source->Handle == nullptr || Destination->Handle == nullptr)
    return wioErrBadParam;
  const int32_t start = static_cast<int32_t>(Source->RiffChunk.dwDataOffset) + 4;
  if (mmioSeek(Source->Handle, start, SEEK_SET) != start) return wioErrFile;
  const int64_t outerEnd = static_cast<int64_t>(Source->RiffChunk.dwDataOffset) + Source->RiffChunk.cksize;
  int32_t result = 0;
  MMCKINFO chunk{};
  while (result == 0 && mmioDescend(Source->Handle, &chunk, &Source->RiffChunk, 0) == 0) {
    if (chunk.ckid != kCue && chunk.ckid != kPlst) break;
    if (static_cast<int64_t>(chunk.dwDataOffset) + chunk.cksize > outerEnd) result = wioErrFile;
    else result = RiffCopyChunk(Source->Handle, Destination->Handle, &chunk);
    // A failed ascend ends the loop without turning the result into an error.
    if (result == 0 && mmioAscend(Source->Handle, &chunk, 0) != 0) break;
  }
  mmioSeek(Source->Handle, start, SEEK_SET);
  return result;
}

int32_t wioWaveLoadFile(const char* Path, PWaveFormatEx& Format, void*& Data, int32_t& Bytes) {
  Format = nullptr;
  Data = nullptr;
  Bytes = 0;
  PWAVEIOCB block = nullptr;
  int32_t result = wioReadFileInfo(block, Path, kFormWAVE, wioFile);
  if (result != 0) return result;
  try {
    Format = wioCopyWaveFormat(&block->Format);
    // Data holds DataBytes bytes; on any failure both allocations are freed and the outputs reset.
    Data = GlobalAllocMem(block->DataBytes);
  } catch (const std::bad_alloc&) {
    result = wioErrNoMemory;
  }
  if (result == 0 && wioWaveOpen(block) != 0) result = wioErrFile;
  if (result == 0) {
    const int32_t read = block->DataBytes > 0 ? wioWaveReadData(block, Data, block->DataBytes) : 0;
    // Zero bytes where data was expected counts as failure.
    if (read < 0 || (read == 0 && block->DataBytes > 0)) result = wioErrFile;
    else Bytes = read;
  }
  wioFreeFileInfo(block);
  if (result != 0) {
    GlobalFreeMem(Format);
    GlobalFreeBlock(Data);
    Data = nullptr;
    Bytes = 0;
  }
  return result;
}

int32_t wioWaveSaveFile(const char* Path, const TWaveFormatEx* Format, const void* Data, int32_t Bytes) {
  if (Path == nullptr || Format == nullptr) return wioErrBadParam;
  // Written beside the target and renamed over it at the end, so a failure leaves the old file.
  const std::string temp = SiblingTemp(Path);
  if (temp.empty()) return wioErrFile;
  PWAVEIOCB block = nullptr;
  int32_t result = wioCreateFileInfo(block, Format);
  // The block carries no handle until wioWriteFileInfo creates the temporary file.
  if (result == 0) result = wioWriteFileInfo(block, temp.c_str());
  if (result == 0 && Bytes > 0 && wioWaveWriteData(block, Data, Bytes) != Bytes) result = wioErrFile;
  // Closing finishes the chunk sizes; its failure is reported only when nothing failed before.
  if (block != nullptr && wioWaveClose(block) != 0 && result == 0) result = wioErrFile;
  if (block != nullptr) wioFreeFileInfo(block);
  if (result == 0 && std::rename(temp.c_str(), Path) != 0) result = wioErrFile;
  // Removes the partial temporary file whichever step failed.
  if (result != 0) wioFileDelete(temp);
  return result;
}
