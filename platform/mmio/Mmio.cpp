/*
 * Emulates the multimedia file I/O calls over a stdio FILE or over a caller's read-only memory
 * image. Each handle keeps one buffer window on the file: reads refill it at the current position,
 * writes fill it and mark it dirty, and Flush writes its Valid bytes back at lBufOffset before the
 * window moves or the file closes. The chunk calls are built on mmioRead, mmioWrite and mmioSeek,
 * so they share that buffering, while mmioGetInfo, mmioSetInfo and mmioAdvance let a caller work
 * in the window directly.
 */
#include "platform/mmio/Mmio.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// The buffer is a window on the file: it holds the file's bytes from lBufOffset on, Valid of
// them known (read from disk or written here), and the current position is the window's
// offset plus pchNext. A memory image is one window that never moves.
struct TMMIOFile {
  FILE* File = nullptr;
  bool Memory = false;
  bool Writable = false;
  bool Dirty = false;
  MMIOINFO Info{};
  // Storage of a disk file's window; a memory image's pchBuffer points at the caller's bytes
  // instead.
  std::vector<char> Buffer;
  // Bytes at the window's start that hold file data; reads stop here, and writes move it up to the
  // furthest byte written.
  int32_t Valid = 0;
  // Size of the file on disk as last found or written; bytes still in the window can lie beyond
  // it.
  int64_t DiskSize = 0;
};

namespace {

int64_t Position(const TMMIOFile* f) {
  return static_cast<int64_t>(f->Info.lBufOffset) + (f->Info.pchNext - f->Info.pchBuffer);
}

int64_t KnownSize(const TMMIOFile* f) {
  return std::max<int64_t>(f->DiskSize, static_cast<int64_t>(f->Info.lBufOffset) + f->Valid);
}

void UpdatePointers(TMMIOFile* f) {
  f->Info.pchEndRead = f->Info.pchBuffer + f->Valid;
  f->Info.pchEndWrite = f->Writable ? f->Info.pchBuffer + f->Info.cchBuffer : f->Info.pchBuffer;
  if (f->Memory) f->Info.pchEndWrite = f->Info.pchBuffer;
}

bool DiskSeek(TMMIOFile* f, int64_t Offset) { return std::fseek(f->File, static_cast<long>(Offset), SEEK_SET) == 0; }

// Writes the window's Valid bytes back at lBufOffset and grows DiskSize; a clean window or a
// memory image has nothing to write.
bool Flush(TMMIOFile* f) {
  if (!f->Dirty || f->Memory) return true;
  f->Dirty = false;
  if (f->Valid <= 0) return true;
  if (!DiskSeek(f, f->Info.lBufOffset)) return false;
  if (std::fwrite(f->Info.pchBuffer, 1, static_cast<size_t>(f->Valid), f->File) != static_cast<size_t>(f->Valid)) return false;
  f->DiskSize = std::max<int64_t>(f->DiskSize, static_cast<int64_t>(f->Info.lBufOffset) + f->Valid);
  return true;
}

// Empties the window and places it at Offset; the caller has flushed.
void PlaceWindow(TMMIOFile* f, int64_t Offset) {
  f->Info.lBufOffset = static_cast<int32_t>(Offset);
  f->Valid = 0;
  f->Info.pchNext = f->Info.pchBuffer;
  UpdatePointers(f);
}

// A short read at the file's end leaves Valid below cchBuffer, and 0 past the end, which mmioRead
// takes as the end; ferror tells a failed read from that.
bool FillWindow(TMMIOFile* f) {
  if (f->Info.cchBuffer <= 0) return true;
  if (!DiskSeek(f, f->Info.lBufOffset)) return false;
  const size_t got = std::fread(f->Info.pchBuffer, 1, static_cast<size_t>(f->Info.cchBuffer), f->File);
  f->Valid = static_cast<int32_t>(got);
  UpdatePointers(f);
  return !std::ferror(f->File);
}

// Moves the window to the current position and reads what the file holds there.
bool Refill(TMMIOFile* f) {
  // Taken before the window moves, this position becomes the new lBufOffset, so consumed bytes are
  // dropped and pchNext starts at the buffer's start.
  const int64_t pos = Position(f);
  if (!Flush(f)) return false;
  PlaceWindow(f, pos);
  return FillWindow(f);
}

// Without a buffer lBufOffset is the file position itself: each direct read or write seeks there
// and advances it by the bytes moved.
int32_t ReadUnbuffered(TMMIOFile* f, char* Out, int32_t Count) {
  if (!DiskSeek(f, f->Info.lBufOffset)) return -1;
  const size_t got = std::fread(Out, 1, static_cast<size_t>(Count), f->File);
  if (std::ferror(f->File)) return -1;
  f->Info.lBufOffset += static_cast<int32_t>(got);
  return static_cast<int32_t>(got);
}

int32_t WriteUnbuffered(TMMIOFile* f, const char* In, int32_t Count) {
  if (!DiskSeek(f, f->Info.lBufOffset)) return -1;
  if (std::fwrite(In, 1, static_cast<size_t>(Count), f->File) != static_cast<size_t>(Count)) return -1;
  f->Info.lBufOffset += Count;
  f->DiskSize = std::max<int64_t>(f->DiskSize, f->Info.lBufOffset);
  return Count;
}

bool AllocBuffer(TMMIOFile* f, int32_t Size) {
  try {
    f->Buffer.assign(static_cast<size_t>(Size), 0);
    f->Buffer.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    return false;
  }
  f->Info.cchBuffer = Size;
  f->Info.pchBuffer = Size > 0 ? f->Buffer.data() : nullptr;
  return true;
}

// The image is read-only: write flags are refused, all of it counts as valid from offset 0, and
// DiskSize is its length, so seeks past it fail. The handle points into the caller's memory, which
// must outlive it.
HMMIO OpenMemory(MMIOINFO* Info, uint32_t Flags) {
  if (Info->pchBuffer == nullptr || Info->cchBuffer < 0 || (Flags & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) != 0) {
    Info->wErrorRet = MMIOERR_INVALIDPARAM;
    return nullptr;
  }
  auto* f = new TMMIOFile;
  f->Memory = true;
  f->Info = *Info;
  f->Info.pchNext = f->Info.pchBuffer;
  f->Info.lBufOffset = 0;
  f->Valid = f->Info.cchBuffer;
  f->DiskSize = f->Info.cchBuffer;
  UpdatePointers(f);
  return f;
}

// Without MMIO_CREATE the path must exist and be a regular file; MMIO_CREATE opens with w+b,
// emptying the file, write flags with r+b, otherwise rb.
FILE* OpenDiskFile(const char* Name, uint32_t Flags, int32_t& Error) {
  const bool create = (Flags & MMIO_CREATE) != 0;
  const bool write = (Flags & (MMIO_WRITE | MMIO_READWRITE)) != 0;
  if (!create) {
    struct stat st {};
    if (::stat(Name, &st) != 0) {
      Error = MMIOERR_FILENOTFOUND;
      return nullptr;
    }
    // Directories and devices are not files; reading a pipe could block for ever.
    if (!S_ISREG(st.st_mode)) {
      Error = MMIOERR_CANNOTOPEN;
      return nullptr;
    }
  }
  FILE* file = std::fopen(Name, create ? "w+b" : (write ? "r+b" : "rb"));
  if (file == nullptr) Error = MMIOERR_CANNOTOPEN;
  return file;
}

}  // namespace

HMMIO mmioOpen(const char* Name, MMIOINFO* Info, uint32_t Flags) {
  if (Info != nullptr) Info->wErrorRet = 0;
  if (Info != nullptr && Info->fccIOProc == FOURCC_MEM) return OpenMemory(Info, Flags);
  int32_t error = MMIOERR_INVALIDPARAM;
  FILE* file = Name != nullptr && Name[0] != '\0' ? OpenDiskFile(Name, Flags, error) : nullptr;
  if (file == nullptr) {
    if (Info != nullptr) Info->wErrorRet = error;
    return nullptr;
  }
  auto* f = new TMMIOFile;
  f->File = file;
  f->Writable = (Flags & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) != 0;
  // Only MMIO_ALLOCBUF gives a buffer: Info's cchBuffer when positive, else 8192; without the flag
  // the file is unbuffered.
  const int32_t wanted = Info != nullptr && Info->cchBuffer > 0 ? Info->cchBuffer : kMMIODefaultBuffer;
  if (!AllocBuffer(f, (Flags & MMIO_ALLOCBUF) != 0 ? wanted : 0)) {
    std::fclose(file);
    delete f;
    if (Info != nullptr) Info->wErrorRet = MMIOERR_OUTOFMEMORY;
    return nullptr;
  }
  std::fseek(file, 0, SEEK_END);
  f->DiskSize = std::ftell(file);
  // The window starts empty at offset 0, so the first read fills it from the start of the file.
  PlaceWindow(f, 0);
  return f;
}

int32_t mmioClose(HMMIO Handle, uint32_t) {
  if (Handle == nullptr) return MMIOERR_INVALIDPARAM;
  bool ok = Flush(Handle);
  if (Handle->File != nullptr) ok = std::fclose(Handle->File) == 0 && ok;
  delete Handle;
  return ok ? 0 : MMIOERR_CANNOTWRITE;
}

int32_t mmioRead(HMMIO Handle, void* Buffer, int32_t Count) {
  if (Handle == nullptr || Count < 0 || (Buffer == nullptr && Count > 0)) return -1;
  auto* out = static_cast<char*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    TMMIOFile* f = Handle;
    // An unbuffered disk file reads straight into the caller's memory in one call; a short count
    // means the end.
    if (f->Info.cchBuffer <= 0 && !f->Memory) {
      const int32_t got = ReadUnbuffered(f, out + done, Count - done);
      if (got < 0) return -1;
      done += got;
      break;
    }
    const int32_t avail = static_cast<int32_t>(f->Info.pchEndRead - f->Info.pchNext);
    if (avail > 0) {
      const int32_t n = std::min(avail, Count - done);
      std::memcpy(out + done, f->Info.pchNext, static_cast<size_t>(n));
      f->Info.pchNext += n;
      done += n;
      continue;
    }
    // A memory image has nothing beyond its window, and a refill that finds no bytes means the end
    // of the file, so the read returns short.
    if (f->Memory) break;
    if (!Refill(f)) return -1;
    if (f->Valid == 0) break;
  }
  return done;
}

int32_t mmioWrite(HMMIO Handle, const void* Buffer, int32_t Count) {
  if (Handle == nullptr || !Handle->Writable || Count < 0 || (Buffer == nullptr && Count > 0)) return -1;
  TMMIOFile* f = Handle;
  if (Position(f) + Count > INT32_MAX) return -1;
  if (f->Info.cchBuffer <= 0) return WriteUnbuffered(f, static_cast<const char*>(Buffer), Count);
  const auto* in = static_cast<const char*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    const int32_t room = static_cast<int32_t>(f->Info.pchEndWrite - f->Info.pchNext);
    // A full window is flushed and started empty at the current position; it is not read from
    // disk, since only written bytes become Valid.
    if (room <= 0) {
      const int64_t pos = Position(f);
      if (!Flush(f)) return -1;
      PlaceWindow(f, pos);
      continue;
    }
    const int32_t n = std::min(room, Count - done);
    std::memcpy(f->Info.pchNext, in + done, static_cast<size_t>(n));
    f->Info.pchNext += n;
    // Valid grows only to the furthest byte written, so a flush never writes bytes beyond what was
    // read or written.
    f->Valid = std::max(f->Valid, static_cast<int32_t>(f->Info.pchNext - f->Info.pchBuffer));
    f->Dirty = true;
    UpdatePointers(f);
    done += n;
  }
  return done;
}

int32_t mmioSeek(HMMIO Handle, int32_t Offset, int Origin) {
  if (Handle == nullptr) return -1;
  TMMIOFile* f = Handle;
  int64_t target = Offset;
  if (Origin == SEEK_CUR) target += Position(f);
  else if (Origin == SEEK_END) target += KnownSize(f);
  else if (Origin != SEEK_SET) return -1;
  if (target < 0 || target > INT32_MAX) return -1;
  if ((!f->Writable || f->Memory) && target > KnownSize(f)) return -1;
  const int64_t inWindow = target - f->Info.lBufOffset;
  // Inside the window's valid bytes, or exactly at their end, only pchNext moves: with a window at
  // 8192 holding 8192 bytes, a seek to 16384 puts pchNext at the buffer's end, and the next read
  // refills there.
  if (f->Info.cchBuffer > 0 && inWindow >= 0 && inWindow <= f->Valid) {
    f->Info.pchNext = f->Info.pchBuffer + inWindow;
    return static_cast<int32_t>(target);
  }
  // Elsewhere the window is flushed and emptied at the target; for an unbuffered file this sets
  // the file position.
  if (!Flush(f)) return -1;
  PlaceWindow(f, target);
  return static_cast<int32_t>(target);
}

int32_t mmioFlush(HMMIO Handle, uint32_t) {
  if (Handle == nullptr) return MMIOERR_INVALIDPARAM;
  if (!Flush(Handle)) return MMIOERR_CANNOTWRITE;
  if (Handle->File != nullptr && std::fflush(Handle->File) != 0) return MMIOERR_CANNOTWRITE;
  return 0;
}

int32_t mmioSetBuffer(HMMIO Handle, char* Buffer, int32_t Size, uint32_t) {
  if (Handle == nullptr || Size < 0 || Buffer != nullptr) return MMIOERR_INVALIDPARAM;
  TMMIOFile* f = Handle;
  if (f->Memory) return MMIOERR_INVALIDPARAM;
  const int64_t pos = Position(f);
  if (!Flush(f)) return MMIOERR_CANNOTWRITE;
  // The window is flushed first and restarted empty at the same position; if allocation fails the
  // file goes on unbuffered and the error is returned.
  if (!AllocBuffer(f, Size)) {
    AllocBuffer(f, 0);
    PlaceWindow(f, pos);
    return MMIOERR_OUTOFMEMORY;
  }
  PlaceWindow(f, pos);
  return 0;
}

int32_t mmioGetInfo(HMMIO Handle, MMIOINFO* Info, uint32_t) {
  if (Handle == nullptr || Info == nullptr) return MMIOERR_INVALIDPARAM;
  *Info = Handle->Info;
  Info->dwFlags = Handle->Dirty ? (Handle->Info.dwFlags | MMIO_DIRTY) : (Handle->Info.dwFlags & ~MMIO_DIRTY);
  Info->lDiskOffset = static_cast<int32_t>(Position(Handle));
  return 0;
}

int32_t mmioSetInfo(HMMIO Handle, const MMIOINFO* Info, uint32_t) {
  if (Handle == nullptr || Info == nullptr) return MMIOERR_INVALIDPARAM;
  TMMIOFile* f = Handle;
  // Only the position inside the buffer and the dirty mark are taken back.
  char* limit = (Info->dwFlags & MMIO_DIRTY) != 0 && f->Writable ? f->Info.pchEndWrite : f->Info.pchEndRead;
  if (Info->pchNext < f->Info.pchBuffer || Info->pchNext > limit) return MMIOERR_INVALIDPARAM;
  f->Info.pchNext = Info->pchNext;
  // Valid grows to pchNext so the caller's bytes are flushed; on a read-only file or memory image
  // the dirty mark is ignored.
  if ((Info->dwFlags & MMIO_DIRTY) != 0 && f->Writable && !f->Memory) {
    f->Dirty = true;
    f->Valid = std::max(f->Valid, static_cast<int32_t>(f->Info.pchNext - f->Info.pchBuffer));
    UpdatePointers(f);
  }
  return 0;
}

int32_t mmioAdvance(HMMIO Handle, MMIOINFO* Info, uint32_t Flags) {
  if (Handle == nullptr) return MMIOERR_INVALIDPARAM;
  TMMIOFile* f = Handle;
  if (Info != nullptr) {
    const int32_t taken = mmioSetInfo(Handle, Info);
    if (taken != 0) return taken;
  }
  if (f->Info.cchBuffer <= 0 && !f->Memory) return MMIOERR_UNBUFFERED;
  const bool forWrite = (Flags & MMIO_WRITE) != 0;
  if (f->Memory) {
    // The image is all there is: a reader finds pchNext at pchEndRead, a writer has no room.
    if (forWrite) return MMIOERR_CANNOTEXPAND;
  } else if (forWrite) {
    if (!f->Writable) return MMIOERR_CANNOTWRITE;
    // For writing, the window is flushed and restarted empty at the current position for the
    // caller to fill; for reading, Refill flushes too and loads the next bytes.
    const int64_t pos = Position(f);
    if (!Flush(f)) return MMIOERR_CANNOTWRITE;
    PlaceWindow(f, pos);
  } else if (!Refill(f)) {
    return MMIOERR_CANNOTREAD;
  }
  if (Info != nullptr) mmioGetInfo(Handle, Info);
  return 0;
}

namespace {

int32_t FindChunk(HMMIO Handle, MMCKINFO* Chunk, const MMCKINFO* Parent, uint32_t Flags) {
  const int64_t parentEnd = Parent != nullptr ? static_cast<int64_t>(Parent->dwDataOffset) + Parent->cksize : INT64_MAX;
  const FOURCC wantedId = Chunk->ckid;
  const FOURCC wantedType = Chunk->fccType;
  for (;;) {
    const int64_t pos = Position(Handle);
    // A header must fit whole inside the parent: with the parent's data ending at 112, a header at
    // 104 is read but one at 108 is not.
    if (pos + 8 > parentEnd) return MMIOERR_CHUNKNOTFOUND;
    uint32_t header[2];
    if (mmioRead(Handle, header, 8) != 8) return MMIOERR_CHUNKNOTFOUND;
    // dwDataOffset is just past the size field, so for RIFF and LIST it points at the form type
    // that is read next.
    MMCKINFO found{header[0], header[1], 0, static_cast<uint32_t>(pos + 8), 0};
    const bool isList = found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST;
    if (isList && mmioRead(Handle, &found.fccType, 4) != 4) return MMIOERR_CHUNKNOTFOUND;
    bool match = true;
    if ((Flags & MMIO_FINDCHUNK) != 0) match = found.ckid == wantedId;
    if ((Flags & MMIO_FINDRIFF) != 0) match = found.ckid == FOURCC_RIFF && found.fccType == wantedType;
    if ((Flags & MMIO_FINDLIST) != 0) match = found.ckid == FOURCC_LIST && found.fccType == wantedType;
    if (match) {
      *Chunk = found;
      return 0;
    }
    // Skips the data and its pad byte: a chunk whose data starts at 20 with size 5 is followed by
    // the next header at 26.
    const int64_t next = static_cast<int64_t>(found.dwDataOffset) + found.cksize + (found.cksize & 1);
    if (next > INT32_MAX || mmioSeek(Handle, static_cast<int32_t>(next), SEEK_SET) < 0) return MMIOERR_CHUNKNOTFOUND;
  }
}

}  // namespace

int32_t mmioDescend(HMMIO Handle, MMCKINFO* Chunk, const MMCKINFO* Parent, uint32_t Flags) {
  if (Handle == nullptr || Chunk == nullptr) return MMIOERR_INVALIDPARAM;
  const int64_t start = Position(Handle);
  const int32_t result = FindChunk(Handle, Chunk, Parent, Flags);
  if (result != 0) mmioSeek(Handle, static_cast<int32_t>(start), SEEK_SET);
  return result;
}

int32_t mmioAscend(HMMIO Handle, MMCKINFO* Chunk, uint32_t) {
  if (Handle == nullptr || Chunk == nullptr) return MMIOERR_INVALIDPARAM;
  if ((Chunk->dwFlags & MMIO_DIRTY) != 0) {
    const int64_t end = Position(Handle);
    // The size is what was written since the header: data at 20 and position 25 give 5, so the
    // size field at 16 is rewritten when it differs and a zero pad byte follows, leaving the file
    // at 26.
    const int64_t size = end - Chunk->dwDataOffset;
    if (size < 0 || size > UINT32_MAX) return MMIOERR_CANNOTSEEK;
    if (size != Chunk->cksize) {
      const auto field = static_cast<uint32_t>(size);
      if (mmioSeek(Handle, static_cast<int32_t>(Chunk->dwDataOffset) - 4, SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
      if (mmioWrite(Handle, &field, 4) != 4) return MMIOERR_CANNOTWRITE;
      Chunk->cksize = field;
      if (mmioSeek(Handle, static_cast<int32_t>(end), SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
    }
    if ((size & 1) != 0) {
      const char pad = 0;
      if (mmioWrite(Handle, &pad, 1) != 1) return MMIOERR_CANNOTWRITE;
    }
    Chunk->dwFlags &= ~MMIO_DIRTY;
    return 0;
  }
  int64_t next = static_cast<int64_t>(Chunk->dwDataOffset) + Chunk->cksize;
  // A last chunk of odd size often lacks its pad byte; it still ends at the end of the file.
  if ((Chunk->cksize & 1) != 0 && next != KnownSize(Handle)) ++next;
  if (next > INT32_MAX || mmioSeek(Handle, static_cast<int32_t>(next), SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
  return 0;
}

int32_t mmioCreateChunk(HMMIO Handle, MMCKINFO* Chunk, uint32_t Flags) {
  if (Handle == nullptr || Chunk == nullptr) return MMIOERR_INVALIDPARAM;
  const int64_t pos = Position(Handle);
  if ((Flags & MMIO_CREATERIFF) != 0) Chunk->ckid = FOURCC_RIFF;
  if ((Flags & MMIO_CREATELIST) != 0) Chunk->ckid = FOURCC_LIST;
  const bool isList = (Flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
  // The caller's cksize is written now as a placeholder; mmioAscend replaces it when the chunk's
  // real size differs.
  uint32_t header[3] = {Chunk->ckid, Chunk->cksize, Chunk->fccType};
  const int32_t bytes = isList ? 12 : 8;
  if (mmioWrite(Handle, header, bytes) != bytes) return MMIOERR_CANNOTWRITE;
  Chunk->dwDataOffset = static_cast<uint32_t>(pos + 8);
  Chunk->dwFlags = MMIO_DIRTY;
  return 0;
}

int64_t mmioFileSize(HMMIO Handle) { return Handle == nullptr ? -1 : KnownSize(Handle); }

bool mmioIsMemory(HMMIO Handle) { return Handle != nullptr && Handle->Memory; }
