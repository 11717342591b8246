// Positioning, reading and appending sample data of an open wave.
#include <cstdio>
#include <cstring>

#include "engine/ValueHelpers.h"
#include "sources/WaveIO.h"
#include "sources/WaveIOBlock.h"

namespace {

constexpr FOURCC kFact = mmioFOURCC('f', 'a', 'c', 't');

int32_t SampleBytes(const TWAVEIOCB* Block, int32_t Samples) { return wioSamplesToBytes(&Block->Format, Samples); }
int32_t ByteSamples(const TWAVEIOCB* Block, int32_t Bytes) { return wioBytesToSamples(&Block->Format, Bytes); }

// Moves the handle to Target bytes past the start of the sample data. A raw file takes a plain
// offset. A RIFF file is sought to the data chunk's 8-byte header (DataOffset 44 gives 36),
// descended into, and then moved Target bytes on from the chunk's start.
bool PlaceHandle(PWAVEIOCB Block, int32_t Target) {
  HMMIO h = Block->Handle;
  if ((Block->Flags & wioRaw) != 0) return mmioSeek(h, Block->DataOffset + Target, SEEK_SET) >= 0;
  const int32_t header = Block->DataOffset - 8;
  if (mmioSeek(h, header, SEEK_SET) != header) return false;
  MMCKINFO chunk{};
  if (mmioDescend(h, &chunk, nullptr, 0) != 0) return false;
  return mmioSeek(h, Target, SEEK_CUR) >= 0;
}

// Bookkeeping after Count bytes were read, Expected asked for.
int32_t AfterRead(PWAVEIOCB Block, int32_t Count, int32_t Expected) {
  // A short read means the data ended early; BytesLeft then becomes 0 so the next read returns -1.
  if (Count < Expected) Block->BytesLeft = 0;
  // A zero or failed read leaves Position unchanged.
  if (Count <= 0) return Count;
  Block->BytesLeft = Max(Block->BytesLeft - Count, 0);
  // Position counts from FirstSample: with a 1000-sample range and 300 samples' worth of bytes
  // still unread, it becomes 700.
  Block->Position = (Block->LastSample - Block->FirstSample) - ByteSamples(Block, Block->BytesLeft);
  return Count;
}

// LastSample is left alone here; FinishWrittenFile sets it from TotalSamples when the file is
// closed.
void AfterWrite(PWAVEIOCB Block, int32_t Count) {
  const int32_t samples = ByteSamples(Block, Count);
  Block->DataBytes += Count;
  Block->TotalSamples += samples;
  Block->Position += samples;
}

bool CanWrite(const TWAVEIOCB* Block, int32_t Bytes, const void* Buffer) {
  // Raw blocks are only read, so every write path refuses them.
  return Block != nullptr && Block->Handle != nullptr && (Block->Flags & wioRaw) == 0 && Bytes > 0 && Buffer != nullptr;
}

// Copies straight out of the handle's I/O buffer, refilling it with mmioAdvance; a refill that
// brings no bytes means end of file and ends the copy short. mmioSetInfo hands the advanced
// pointer back to the handle before any other mmio call uses it.
int32_t CopyOut(HMMIO Handle, char* Out, int32_t Count) {
  MMIOINFO info{};
  if (mmioGetInfo(Handle, &info) != 0) return -1;
  int32_t done = 0;
  while (done < Count) {
    if (info.pchNext >= info.pchEndRead) {
      if (mmioAdvance(Handle, &info, MMIO_READ) != 0) return -1;
      if (info.pchNext >= info.pchEndRead) break;
    }
    const auto n = static_cast<int32_t>(Min(static_cast<int32_t>(info.pchEndRead - info.pchNext), Count - done));
    std::memcpy(Out + done, info.pchNext, static_cast<size_t>(n));
    info.pchNext += n;
    done += n;
  }
  return mmioSetInfo(Handle, &info) == 0 ? done : -1;
}

int32_t CopyIn(HMMIO Handle, const char* In, int32_t Count) {
  MMIOINFO info{};
  if (mmioGetInfo(Handle, &info) != 0) return -1;
  int32_t done = 0;
  while (done < Count) {
    if (info.pchNext >= info.pchEndWrite) {
      // Marking the full buffer dirty makes mmioAdvance write it out before handing back an empty
      // one.
      info.dwFlags |= MMIO_DIRTY;
      if (mmioAdvance(Handle, &info, MMIO_WRITE) != 0) return -1;
      // Unlike reading, a buffer with no room after advancing is a failure.
      if (info.pchNext >= info.pchEndWrite) return -1;
    }
    const auto n = static_cast<int32_t>(Min(static_cast<int32_t>(info.pchEndWrite - info.pchNext), Count - done));
    std::memcpy(info.pchNext, In + done, static_cast<size_t>(n));
    info.pchNext += n;
    // Set after each copy so the last, partly filled buffer is also written out later.
    info.dwFlags |= MMIO_DIRTY;
    done += n;
  }
  return mmioSetInfo(Handle, &info) == 0 ? done : -1;
}

// The sample count goes out as four bytes in host byte order inside its own chunk.
int32_t WriteFact(HMMIO Handle, int32_t Samples) {
  MMCKINFO fact{kFact, 0, 0, 0, 0};
  if (mmioCreateChunk(Handle, &fact, 0) != 0) return wioErrFile;
  if (mmioWrite(Handle, &Samples, 4) != 4) return wioErrFile;
  return mmioAscend(Handle, &fact, 0) == 0 ? 0 : wioErrFile;
}

// Closes the chunks of a file created for writing and adds its trailing chunks.
int32_t FinishWrittenFile(PWAVEIOCB Block) {
  HMMIO h = Block->Handle;
  // The data chunk is closed first so its size is fixed before fact, DISP and INFO follow it; the
  // RIFF chunk is closed last so its size covers them all.
  if (mmioAscend(h, &Block->DataChunk, 0) != 0) return wioErrFile;
  if (WriteFact(h, Block->TotalSamples) != 0) return wioErrFile;
  if (Block->DispList != nullptr && RiffWriteDISP(h, Block->DispList) != 0) return wioErrFile;
  if (Block->InfoChunk != nullptr && RiffWriteINFO(h, Block->InfoChunk) != 0) return wioErrFile;
  if (mmioAscend(h, &Block->RiffChunk, 0) != 0) return wioErrFile;
  const int32_t size = mmioSeek(h, 0, SEEK_END);
  if (size < 0) return wioErrFile;
  Block->FileSize = size;
  Block->LastSample = Block->TotalSamples;
  return 0;
}

}  // namespace

// Opens only when no handle exists and a source is kept: raw files directly, others through
// wioFileOpen by the kept path, resource name or MMIOINFO. It then seeks to the stored Position,
// which is 0 after wioWaveClose or whatever wioWaveSetPosition stored while closed.
int32_t wioWaveOpen(PWAVEIOCB Block) {
  if (Block == nullptr) return wioErrBadParam;
  if (Block->Handle == nullptr && Block->FilePath != nullptr) {
    if ((Block->Flags & wioRaw) != 0) {
      Block->Handle = mmioOpen(Block->FilePath, nullptr, MMIO_READ | MMIO_DENYNONE);
    } else {
      MMCKINFO riff{};
      if (wioFileOpen(Block->Handle, &riff, Block->ResourceHandle, Block->Flags, kFormWAVE,
                      wio_detail::SourceName(Block)) == 0) {
        // The outer chunk as described (cut to the file's size) stays in force.
        riff.cksize = Block->RiffChunk.cksize;
        Block->RiffChunk = riff;
      }
    }
  }
  if (Block->Handle == nullptr) return wioErrFile;
  return wioWaveSetPosition(Block, Block->Position) == 0 ? 0 : wioErrFile;
}

int32_t wioWaveClose(PWAVEIOCB Block) {
  if (Block == nullptr) return wioErrBadParam;
  if (Block->Handle == nullptr) return 0;
  int32_t result = 0;
  // Only a data chunk created for writing carries MMIO_DIRTY, so only written files get their
  // sizes and trailing chunks finished before the handle closes.
  if ((Block->DataChunk.dwFlags & MMIO_DIRTY) != 0) result = FinishWrittenFile(Block);
  if (wioFileClose(Block->Handle, Block->ResourceHandle) != 0) result = wioErrFile;
  Block->BytesLeft = 0;
  Block->Position = 0;
  return result;
}

int32_t wioSetIOBufferSize(PWAVEIOCB Block, int32_t Bytes) {
  if (Block == nullptr) return wioErrBadParam;
  // Memory, resource and raw sources keep their buffering and report success.
  if ((Block->Flags & (wioMemory | wioResource | wioRaw)) != 0) return 0;
  if (Block->Handle == nullptr || Bytes < 0) return wioErrGeneral;
  return mmioSetBuffer(Block->Handle, nullptr, Bytes) == 0 ? 0 : wioErrGeneral;
}

int32_t wioWaveSetFirstSample(PWAVEIOCB Block, int32_t Sample) {
  if (Block == nullptr || Sample < 0 || Sample >= Block->LastSample) return wioErrBadParam;
  Block->FirstSample = Sample;
  // BytesLeft spans the whole new range without seeking; Position is left as it was.
  Block->BytesLeft = SampleBytes(Block, Block->LastSample - Sample);
  return 0;
}

int32_t wioWaveSetLastSample(PWAVEIOCB Block, int32_t Sample) {
  if (Block == nullptr || Sample <= Block->FirstSample || Sample > Block->TotalSamples) return wioErrBadParam;
  Block->LastSample = Sample;
  Block->BytesLeft = SampleBytes(Block, Sample - Block->FirstSample);
  return 0;
}

// Clamps into the range: FirstSample 100, LastSample 600 and Sample 700 give 499, and the byte
// target of absolute sample 599 is capped at DataBytes. Without a handle only Position is stored,
// for wioWaveOpen to apply.
int32_t wioWaveSetPosition(PWAVEIOCB Block, int32_t Sample) {
  if (Block == nullptr || Sample < 0) return wioErrFile;
  // An empty range has no last sample; its position is 0.
  Sample = MinMax(Sample, 0, Max(Block->LastSample - Block->FirstSample - 1, 0));
  const int32_t target = Min(SampleBytes(Block, Sample + Block->FirstSample), Block->DataBytes);
  if (Block->Handle != nullptr) {
    if (!PlaceHandle(Block, target)) return wioErrFile;
    // Never more than the data holds: for a compressed format the sample count rounds.
    Block->BytesLeft = Max(Min(SampleBytes(Block, Block->LastSample), Block->DataBytes) - target, 0);
  }
  // Position is taken back from the byte target, so it reflects any rounding the conversion made.
  Block->Position = ByteSamples(Block, target) - Block->FirstSample;
  return 0;
}

int32_t wioWaveReadData(PWAVEIOCB Block, void* Buffer, int32_t Bytes) {
  if (Block == nullptr || Block->Handle == nullptr) return -1;
  if (Block->BytesLeft <= 0) return -1;
  const int32_t count = Min(Bytes, Block->BytesLeft);
  return AfterRead(Block, mmioRead(Block->Handle, Buffer, count), count);
}

int32_t wioWaveReadSamples(PWAVEIOCB Block, void* Buffer, int32_t Samples) {
  if (Block == nullptr) return -1;
  // Samples are turned into bytes and the bytes read back into samples, so a short read reports
  // fewer samples.
  const int32_t read = wioWaveReadData(Block, Buffer, SampleBytes(Block, Samples));
  return read < 0 ? read : ByteSamples(Block, read);
}

int32_t wioWaveReadDataDirect(PWAVEIOCB Block, void* Buffer, int32_t Bytes) {
  if (Block == nullptr || Block->Handle == nullptr || (Block->Flags & wioRaw) != 0) return -1;
  if (Block->BytesLeft <= 0 || Buffer == nullptr) return -1;
  const int32_t count = Min(Bytes, Block->BytesLeft);
  // Reads through the I/O buffer instead of mmioRead, with the same range limit and bookkeeping.
  const int32_t read = CopyOut(Block->Handle, static_cast<char*>(Buffer), count);
  if (read < 0) return -1;
  return AfterRead(Block, read, count);
}

int32_t wioWaveWriteData(PWAVEIOCB Block, const void* Buffer, int32_t Bytes) {
  if (!CanWrite(Block, Bytes, Buffer)) return -1;
  // A partial write returns -1 and leaves the counters as they were.
  if (mmioWrite(Block->Handle, Buffer, Bytes) != Bytes) return -1;
  AfterWrite(Block, Bytes);
  return Bytes;
}

int32_t wioWaveWriteSamples(PWAVEIOCB Block, const void* Buffer, int32_t Samples) {
  if (Block == nullptr) return -1;
  const int32_t written = wioWaveWriteData(Block, Buffer, SampleBytes(Block, Samples));
  return written < 0 ? written : ByteSamples(Block, written);
}

int32_t wioWaveWriteDataDirect(PWAVEIOCB Block, const void* Buffer, int32_t Bytes) {
  if (!CanWrite(Block, Bytes, Buffer)) return -1;
  if (CopyIn(Block->Handle, static_cast<const char*>(Buffer), Bytes) != Bytes) return -1;
  AfterWrite(Block, Bytes);
  return Bytes;
}
