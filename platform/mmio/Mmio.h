#pragma once
// Buffered RIFF file access: files on disk and read-only memory images ("MEM "), chunk
// descent and ascent, and direct access to the I/O buffer for callers that copy bytes
// themselves. The calls and flags follow the multimedia file I/O interface the wave
// routines were written against.
#include <cstdint>

#include "platform/MMResult.h"

using FOURCC = uint32_t;

constexpr FOURCC mmioFOURCC(char c0, char c1, char c2, char c3) {
  return static_cast<FOURCC>(static_cast<uint8_t>(c0)) |
         (static_cast<FOURCC>(static_cast<uint8_t>(c1)) << 8) |
         (static_cast<FOURCC>(static_cast<uint8_t>(c2)) << 16) |
         (static_cast<FOURCC>(static_cast<uint8_t>(c3)) << 24);
}

constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');

// Open flags.
constexpr uint32_t MMIO_READ = 0x00000000;
constexpr uint32_t MMIO_WRITE = 0x00000001;
constexpr uint32_t MMIO_READWRITE = 0x00000002;
constexpr uint32_t MMIO_DENYNONE = 0x00000040;
constexpr uint32_t MMIO_CREATE = 0x00001000;
constexpr uint32_t MMIO_ALLOCBUF = 0x00010000;
// Flag of a buffer holding bytes not yet written (MMIOINFO::dwFlags) and of a chunk
// created for writing (MMCKINFO::dwFlags).
constexpr uint32_t MMIO_DIRTY = 0x10000000;

// Descend / create flags.
constexpr uint32_t MMIO_FINDCHUNK = 0x0010;
constexpr uint32_t MMIO_FINDRIFF = 0x0020;
constexpr uint32_t MMIO_FINDLIST = 0x0040;
constexpr uint32_t MMIO_CREATERIFF = 0x0020;
constexpr uint32_t MMIO_CREATELIST = 0x0040;

// Results (0 = success).
constexpr int32_t MMIOERR_FILENOTFOUND = 257;
constexpr int32_t MMIOERR_OUTOFMEMORY = 258;
constexpr int32_t MMIOERR_CANNOTOPEN = 259;
constexpr int32_t MMIOERR_CANNOTREAD = 261;
constexpr int32_t MMIOERR_CANNOTWRITE = 262;
constexpr int32_t MMIOERR_CANNOTSEEK = 263;
constexpr int32_t MMIOERR_CANNOTEXPAND = 264;
constexpr int32_t MMIOERR_CHUNKNOTFOUND = 265;
constexpr int32_t MMIOERR_UNBUFFERED = 266;
constexpr int32_t MMIOERR_INVALIDPARAM = 267;

constexpr int32_t kMMIODefaultBuffer = 8192;

// The descriptor of an open file. To open a memory image, set fccIOProc to FOURCC_MEM,
// pchBuffer/cchBuffer to the image and adwInfo[0] (growth) to 0. For direct access,
// mmioGetInfo fills it with the buffer state: bytes from pchNext up to pchEndRead may be
// read, up to pchEndWrite written (then set MMIO_DIRTY in dwFlags); mmioSetInfo hands it back.
struct MMIOINFO {
  uint32_t dwFlags;
  FOURCC fccIOProc;
  int32_t wErrorRet;
  int32_t cchBuffer;
  char* pchBuffer;
  char* pchNext;
  char* pchEndRead;
  char* pchEndWrite;
  int32_t lBufOffset;   // file offset of pchBuffer[0]
  int32_t lDiskOffset;
  uint32_t adwInfo[3];
};

struct MMCKINFO {
  FOURCC ckid;
  uint32_t cksize;
  FOURCC fccType;        // form type of "RIFF" and "LIST" chunks
  uint32_t dwDataOffset; // offset of the data (of the form type for "RIFF"/"LIST")
  uint32_t dwFlags;
};

struct TMMIOFile;
using HMMIO = TMMIOFile*;

// Opens Name (a path; ignored for a memory image) and returns nullptr on failure; the reason
// goes to Info->wErrorRet when Info is given. MMIO_CREATE truncates or creates the file.
HMMIO mmioOpen(const char* Name, MMIOINFO* Info, uint32_t Flags);
int32_t mmioClose(HMMIO Handle, uint32_t Flags = 0);
// Bytes read (0 at the end), or -1.
int32_t mmioRead(HMMIO Handle, void* Buffer, int32_t Count);
// Bytes written, or -1.
int32_t mmioWrite(HMMIO Handle, const void* Buffer, int32_t Count);
// Origin is SEEK_SET, SEEK_CUR or SEEK_END. A file opened only for reading, and a memory
// image, cannot be positioned beyond its end. The new offset, or -1.
int32_t mmioSeek(HMMIO Handle, int32_t Offset, int Origin);
int32_t mmioFlush(HMMIO Handle, uint32_t Flags = 0);
// Size 0 makes the file unbuffered. Not allowed on a memory image.
int32_t mmioSetBuffer(HMMIO Handle, char* Buffer, int32_t Size, uint32_t Flags = 0);
int32_t mmioGetInfo(HMMIO Handle, MMIOINFO* Info, uint32_t Flags = 0);
int32_t mmioSetInfo(HMMIO Handle, const MMIOINFO* Info, uint32_t Flags = 0);
// Writes the buffer out if dirty (MMIO_WRITE) and moves it on to the next part of the file;
// Info is updated with the new buffer state.
int32_t mmioAdvance(HMMIO Handle, MMIOINFO* Info, uint32_t Flags);

// Reads the next chunk header (with a find flag: the next matching one) and leaves the file
// at the start of its data (after the form type of "RIFF"/"LIST"). With a Parent, the header
// must lie inside the parent's data.
int32_t mmioDescend(HMMIO Handle, MMCKINFO* Chunk, const MMCKINFO* Parent, uint32_t Flags);
// A chunk that was created here gets its final size and pad byte written; any chunk is then
// left, the file positioned after its pad byte.
int32_t mmioAscend(HMMIO Handle, MMCKINFO* Chunk, uint32_t Flags = 0);
// Writes a chunk header (with the form type for MMIO_CREATERIFF/MMIO_CREATELIST) at the
// current position; the chunk's size is fixed when it is ascended.
int32_t mmioCreateChunk(HMMIO Handle, MMCKINFO* Chunk, uint32_t Flags);

// The file's full size in bytes (written or not yet flushed), -1 without a handle.
int64_t mmioFileSize(HMMIO Handle);
bool mmioIsMemory(HMMIO Handle);
