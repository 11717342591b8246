// Opening wave files and reading their description into a control block.
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/GlobalMem.h"
#include "platform/mmio/MmioResource.h"
#include "sources/WaveIO.h"
#include "sources/WaveIOBlock.h"

using namespace wio_detail;

namespace {

constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kFact = mmioFOURCC('f', 'a', 'c', 't');
constexpr FOURCC kDisp = mmioFOURCC('D', 'I', 'S', 'P');
constexpr FOURCC kInfo = mmioFOURCC('I', 'N', 'F', 'O');
// The info-only block keeps room for a plain format, as the full block would.
constexpr int32_t kInfoOnlyFormatBytes = 36;

// Opens one of three sources for buffered reading. A resource is looked up by name, its bytes kept
// in ResourceHandle and read as a memory file. For wioMemory, Name is an MMIOINFO whose buffer is
// read in place, with adwInfo[0] zeroed so the memory file does not grow. Otherwise Name is a
// path.
HMMIO OpenSource(uint32_t Flags, const void* Name, const void*& ResourceHandle) {
  MMIOINFO info{};
  const uint32_t mode = MMIO_READ | MMIO_ALLOCBUF | MMIO_DENYNONE;
  if ((Flags & wioResource) != 0) {
    const void* data = nullptr;
    int32_t size = 0;
    if (Name == nullptr || !mmioFindResource(static_cast<const char*>(Name), "WAVE", data, size)) return nullptr;
    ResourceHandle = data;
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = static_cast<char*>(const_cast<void*>(data));
    info.cchBuffer = size;
    return mmioOpen(nullptr, &info, mode);
  }
  if ((Flags & wioMemory) != 0) {
    if (Name == nullptr) return nullptr;
    std::memcpy(&info, Name, sizeof info);
    info.fccIOProc = FOURCC_MEM;
    info.adwInfo[0] = 0;
    return mmioOpen(nullptr, &info, mode);
  }
  return mmioOpen(static_cast<const char*>(Name), nullptr, mode);
}

// What the chunk walk has found so far.
struct TWalk {
  PWAVEIOCB Block = nullptr;
  int32_t FileSize = 0;
  // Byte offset where samples stop: the header of the chunk after "data", or else the end of the
  // outer chunk.
  int64_t EndOfData = 0;
  // End of the outer chunk's payload; chunks reaching past it are treated as broken.
  int64_t OuterEnd = 0;
  bool HaveFmt = false;
  bool HaveData = false;
  bool HaveFact = false;
  // Set right after a "data" chunk so the next chunk header can both check and bound the samples.
  bool PreviousWasData = false;
  MMCKINFO Data{};
  // -1 when no readable "fact" count was found.
  int32_t FactSamples = -1;
  TInfoChunk* Info = nullptr;
  TDispList* Disp = nullptr;
};

// stepNext goes on to the next chunk, stepStop ends the walk with what was found, stepFail ends it
// with Result.
enum TStep { stepNext, stepStop, stepFail };

// The block gets room for the larger of the chunk and a TWaveFormatEx, so a short chunk without
// cbSize still has room for it.
int32_t ReadFormat(HMMIO Handle, const MMCKINFO& Chunk, TWalk& Walk) {
  const int32_t size = static_cast<int32_t>(Chunk.cksize);
  const int32_t formatBytes = size > static_cast<int32_t>(sizeof(TWaveFormatEx)) ? size : static_cast<int32_t>(sizeof(TWaveFormatEx));
  Walk.Block = AllocBlock(formatBytes);
  if (Walk.Block == nullptr) return wioErrNoMemory;
  if (mmioRead(Handle, &Walk.Block->Format, size) != size) return wioErrFile;
  // Extra bytes the chunk does not hold must not be taken for part of the format.
  const int32_t extra = size - static_cast<int32_t>(sizeof(TWaveFormatEx));
  // cbSize can never claim more bytes than the chunk held beyond TWaveFormatEx; a chunk shorter
  // than TWaveFormatEx leaves it at 0.
  if (Walk.Block->Format.cbSize > (extra > 0 ? extra : 0)) Walk.Block->Format.cbSize = static_cast<uint16_t>(extra > 0 ? extra : 0);
  Walk.HaveFmt = true;
  return 0;
}

bool PrintableId(FOURCC Id) {
  for (int shift = 0; shift < 32; shift += 8) {
    const auto c = static_cast<uint8_t>(Id >> shift);
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// One chunk of the walk; Result gets the failure code.
TStep WalkChunk(HMMIO Handle, MMCKINFO& Chunk, TWalk& Walk, int32_t& Result) {
  const int64_t end = static_cast<int64_t>(Chunk.dwDataOffset) + Chunk.cksize;
  // Behind a "data" chunk whose size field is 0 or wrong come samples, not a chunk header:
  // a chunk id is always four printable characters.
  if (Walk.PreviousWasData && !PrintableId(Chunk.ckid)) return stepStop;
  if (end > Walk.OuterEnd) {
    // The first "data" chunk may run past the end: its samples then run to the end of the
    // file (a truncated file, or a size field that was never filled in).
    if (Chunk.ckid == kData && !Walk.HaveData) {
      Walk.Data = Chunk;
      Walk.HaveData = true;
      return stepStop;
    }
    // Once format and data are known, a broken later chunk just ends the walk.
    if (Walk.HaveFmt && Walk.HaveData) return stepStop;
    Result = wioErrFile;
    return stepFail;
  }
  // The chunk after "data" bounds the samples at its 8-byte header: data at 44 followed by a chunk
  // whose payload starts at 1052 gives EndOfData 1044, that is 1000 bytes.
  if (Walk.PreviousWasData) Walk.EndOfData = static_cast<int64_t>(Chunk.dwDataOffset) - 8;
  Walk.PreviousWasData = false;
  if (Chunk.ckid == FOURCC_LIST && Chunk.fccType == kInfo) {
    Result = RiffReadINFO(Handle, &Chunk, Walk.Info);
  } else if (Chunk.ckid == kDisp) {
    Result = RiffReadDISP(Handle, &Chunk, Walk.Disp);
  } else if (Chunk.ckid == kFmt) {
    // A repeated "fmt", "data" or "fact" chunk ends the walk; the first one counts.
    if (Walk.HaveFmt) return stepStop;
    Result = ReadFormat(Handle, Chunk, Walk);
  } else if (Chunk.ckid == kData) {
    if (Walk.HaveData) return stepStop;
    Walk.Data = Chunk;
    Walk.HaveData = true;
    Walk.PreviousWasData = true;
  } else if (Chunk.ckid == kFact) {
    if (Walk.HaveFact) return stepStop;
    Walk.HaveFact = true;
    uint32_t count = 0;
    // A "fact" chunk shorter than 4 bytes leaves FactSamples at -1.
    if (Chunk.cksize >= 4 && mmioRead(Handle, &count, 4) == 4) Walk.FactSamples = static_cast<int32_t>(count);
  }
  if (Result != 0) return stepFail;
  if (mmioAscend(Handle, &Chunk, 0) != 0) {
    if (Walk.HaveData) return stepStop;
    Result = wioErrFile;
    return stepFail;
  }
  return stepNext;
}

int32_t WalkChunks(HMMIO Handle, MMCKINFO& Riff, TWalk& Walk) {
  for (;;) {
    MMCKINFO chunk{};
    // A failed descend means no further chunk, which ends the walk successfully.
    if (mmioDescend(Handle, &chunk, &Riff, 0) != 0) return 0;
    int32_t result = 0;
    const TStep step = WalkChunk(Handle, chunk, Walk, result);
    if (step == stepFail) return result;
    if (step == stepStop) return 0;
  }
}

// Formats the conversions between bytes, samples and time cannot divide by.
bool UsableFormat(const TWaveFormatEx& Format, uint16_t FileBlockAlign) {
  // FileBlockAlign is the block size as read, before Describe recomputes it for PCM.
  return FileBlockAlign > 0 && Format.nBlockAlign > 0 && Format.nSamplesPerSec > 0 &&
         Format.nSamplesPerSec <= INT32_MAX && Format.nAvgBytesPerSec > 0 && Format.nAvgBytesPerSec <= INT32_MAX;
}

// Turns the walk into the block's figures: data bytes from the data offset to EndOfData, whole
// file blocks only, a PCM format made consistent, and a sample count checked to fit 32 bits. A
// missing format gives wioErrGeneral, missing data wioErrFile.
int32_t Describe(TWalk& Walk, uint32_t Flags) {
  if (!Walk.HaveFmt) return wioErrGeneral;
  if (!Walk.HaveData) return wioErrFile;
  TWaveFormatEx& format = Walk.Block->Format;
  const uint16_t fileBlock = format.nBlockAlign;
  if (fileBlock == 0) return wioErrFile;
  int64_t dataBytes = Walk.EndOfData - Walk.Data.dwDataOffset;
  if (dataBytes < 0) dataBytes = 0;
  // The data runs up to what follows it, but the pad byte after an odd size is no sample.
  if ((Walk.Data.cksize & 1) != 0 && dataBytes == static_cast<int64_t>(Walk.Data.cksize) + 1) --dataBytes;
  // Only whole blocks of the block size as read count: 1001 bytes with blocks of 4 leaves 1000.
  dataBytes -= dataBytes % fileBlock;
  // For PCM, block and rate fields are rebuilt from bits and channels: 16-bit stereo gives 4
  // bytes, at 44100 Hz 176400 bytes per second. A rate beyond INT32_MAX becomes 0, and
  // UsableFormat then refuses it.
  if (format.wFormatTag == WAVE_FORMAT_PCM) {
    const uint32_t block = uint32_t{format.wBitsPerSample} * format.nChannels / 8;
    if (block > 0xFFFF) return wioErrFile;
    format.nBlockAlign = static_cast<uint16_t>(block);
    const uint64_t perSecond = uint64_t{format.nBlockAlign} * format.nSamplesPerSec;
    format.nAvgBytesPerSec = perSecond <= INT32_MAX ? static_cast<uint32_t>(perSecond) : 0;
  }
  if (!UsableFormat(format, fileBlock)) return wioErrFile;
  // Computed in 64 bits so a count that would not fit the 32-bit fields is refused first.
  const int64_t samples = dataBytes * format.nSamplesPerSec / format.nAvgBytesPerSec;
  if (samples > INT32_MAX) return wioErrFile;
  PWAVEIOCB block = Walk.Block;
  block->DataBytes = static_cast<int32_t>(dataBytes);
  // The count from the data always wins over a "fact" chunk.
  block->TotalSamples = wioBytesToSamples(&format, block->DataBytes);
  block->Flags = Flags;
  block->FileSize = Walk.FileSize;
  block->DataOffset = static_cast<int32_t>(Walk.Data.dwDataOffset);
  block->DataChunk = Walk.Data;
  block->FirstSample = 0;
  block->LastSample = block->TotalSamples;
  return 0;
}

int32_t KeepPath(PWAVEIOCB Block, const void* Name, uint32_t Flags) {
  // A memory block keeps a copy of the MMIOINFO itself, whose buffer pointer still refers to the
  // caller's bytes, so wioWaveOpen can reopen it; other sources keep the name string.
  if ((Flags & wioMemory) != 0) Block->FilePath = CopyBytes(Name, static_cast<int32_t>(sizeof(MMIOINFO)));
  else Block->FilePath = CopyBytes(Name, static_cast<int32_t>(std::strlen(static_cast<const char*>(Name))));
  return Block->FilePath != nullptr ? 0 : wioErrNoMemory;
}

// Walks the chunks of an open source and builds the block. The INFO and DISP lists go into the
// block whenever one exists and are freed otherwise; on any failure the whole block is released.
// The adjusted outer chunk is stored so wioWaveOpen can keep its size.
int32_t ReadInfo(PWAVEIOCB& Block, HMMIO Handle, MMCKINFO& Riff, const void* Name, uint32_t Flags) {
  TWalk walk;
  const int32_t fileSize = mmioSeek(Handle, 0, SEEK_END);
  if (fileSize < 0 || fileSize > INT32_MAX - 0x20000) return wioErrFile;
  // Skips the four-byte form type so the walk starts at the first inner chunk.
  if (mmioSeek(Handle, static_cast<int32_t>(Riff.dwDataOffset) + 4, SEEK_SET) < 0) return wioErrFile;
  // A size that runs past the file, or one too small for any chunk (0, left by writers that
  // stream and never come back to fix the header), means the outer chunk ends with the file.
  const bool tooSmall = Riff.cksize < 4 + 8;
  if (tooSmall || fileSize < static_cast<int64_t>(Riff.dwDataOffset) + Riff.cksize)
    Riff.cksize = static_cast<uint32_t>(fileSize - Riff.dwDataOffset);
  walk.FileSize = fileSize;
  walk.OuterEnd = static_cast<int64_t>(Riff.dwDataOffset) + Riff.cksize;
  // Samples never run on into what follows the outer chunk (an appended tag, say).
  walk.EndOfData = walk.OuterEnd;
  int32_t result = RiffInitINFO(walk.Info);
  if (result == 0) result = RiffInitDISP(walk.Disp);
  if (result == 0) result = WalkChunks(Handle, Riff, walk);
  // With wioInfoOnly the format block is dropped for a bare one carrying only Flags and the path;
  // Describe is skipped, so a file lacking "fmt" or "data" still succeeds.
  if (result == 0 && (Flags & wioInfoOnly) != 0) {
    GlobalFreeMem(walk.Block);
    walk.Block = AllocBlock(kInfoOnlyFormatBytes);
    if (walk.Block == nullptr) result = wioErrNoMemory;
    else walk.Block->Flags = Flags;
  } else if (result == 0) {
    result = Describe(walk, Flags);
  }
  if (result == 0) result = KeepPath(walk.Block, Name, Flags);
  if (walk.Block != nullptr) {
    walk.Block->InfoChunk = walk.Info;
    walk.Block->DispList = walk.Disp;
    walk.Block->RiffChunk = Riff;
  } else {
    RiffFreeINFO(walk.Info);
    RiffFreeDISP(walk.Disp, true);
  }
  if (result != 0) ReleaseBlock(walk.Block);
  Block = walk.Block;
  return result;
}

}  // namespace

// Succeeds only when the source opens and its first chunk is a RIFF of FormType; otherwise the
// handle is closed and ResourceHandle cleared.
int32_t wioFileOpen(HMMIO& Handle, MMCKINFO* RiffChunk, const void*& ResourceHandle, uint32_t Flags, FOURCC FormType,
                    const void* Name) {
  Handle = OpenSource(Flags, Name, ResourceHandle);
  MMCKINFO riff{};
  if (Handle != nullptr && mmioDescend(Handle, &riff, nullptr, 0) == 0 && riff.ckid == FOURCC_RIFF &&
      riff.fccType == FormType) {
    if (RiffChunk != nullptr) *RiffChunk = riff;
    return 0;
  }
  wioFileClose(Handle, ResourceHandle);
  return wioErrFile;
}

int32_t wioFileClose(HMMIO& Handle, const void*& ResourceHandle) {
  ResourceHandle = nullptr;
  if (Handle == nullptr) return 0;
  const int32_t result = mmioClose(Handle);
  Handle = nullptr;
  return result;
}

int32_t wioReadFileInfo(PWAVEIOCB& Block, const void* Name, FOURCC FormType, uint32_t Flags) {
  Block = nullptr;
  if (Name == nullptr) return wioErrFile;
  HMMIO handle = nullptr;
  const void* resource = nullptr;
  MMCKINFO riff{};
  // The handle serves only to read the description and is closed before returning; the block stays
  // unopened until wioWaveOpen.
  if (wioFileOpen(handle, &riff, resource, Flags, FormType, Name) != 0) return wioErrFile;
  const int32_t result = ReadInfo(Block, handle, riff, Name, Flags);
  wioFileClose(handle, resource);
  return result;
}

int32_t wioBuildFileInfoFromMem(PWAVEIOCB& Block, const void* Data, int32_t Length) {
  Block = nullptr;
  if (Data == nullptr || Length <= 0) return wioErrFile;
  MMIOINFO info{};
  // The MMIOINFO lives on the stack only for the call; KeepPath stores a copy of it in the block.
  info.pchBuffer = static_cast<char*>(const_cast<void*>(Data));
  info.cchBuffer = Length;
  return wioReadFileInfo(Block, &info, kFormWAVE, wioMemory);
}

int32_t wioBuildFileInfoFromResource(PWAVEIOCB& Block, const char* ResourceName) {
  return wioReadFileInfo(Block, ResourceName, kFormWAVE, wioResource);
}

// Builds a PCM description without reading any header: HeaderSize bytes are skipped. E.g. a
// 1046-byte file, a 44-byte header and 4-byte blocks give 1002 bytes, rounded down to 1000; a
// header past the file's end gives 0. No INFO or DISP lists are made.
int32_t wioBuildFileInfoFromRAW(PWAVEIOCB& Block, const char* Path, int32_t HeaderSize, uint16_t Bits, uint16_t Channels,
                                int32_t SampleRate) {
  Block = nullptr;
  if (Path == nullptr || HeaderSize < 0) return wioErrBadParam;
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, Bits, Channels, SampleRate);
  if (!UsableFormat(format, format.nBlockAlign)) return wioErrBadParam;
  HMMIO handle = mmioOpen(Path, nullptr, MMIO_READ | MMIO_DENYNONE);
  if (handle == nullptr) return wioErrFile;
  const int32_t length = mmioSeek(handle, 0, SEEK_END);
  mmioClose(handle);
  if (length < 0) return wioErrFile;
  Block = AllocBlock(static_cast<int32_t>(sizeof(TWaveFormatEx)));
  if (Block == nullptr) return wioErrNoMemory;
  Block->Format = format;
  Block->Flags = wioRaw;
  Block->FileSize = length;
  Block->DataOffset = HeaderSize;
  const int32_t bytes = length > HeaderSize ? length - HeaderSize : 0;
  Block->DataBytes = bytes - bytes % format.nBlockAlign;
  Block->TotalSamples = wioBytesToSamples(&format, Block->DataBytes);
  Block->LastSample = Block->TotalSamples;
  Block->FilePath = CopyBytes(Path, static_cast<int32_t>(std::strlen(Path)));
  if (Block->FilePath == nullptr) {
    ReleaseBlock(Block);
    return wioErrNoMemory;
  }
  return 0;
}

int32_t wioCreateFileInfo(PWAVEIOCB& Block, const TWaveFormatEx* Format) {
  Block = nullptr;
  if (Format == nullptr) return wioErrBadParam;
  // PCM ignores cbSize, so no extra bytes are copied and cbSize is set to 0; other formats copy
  // cbSize bytes beyond TWaveFormatEx.
  const int32_t extra = Format->wFormatTag == WAVE_FORMAT_PCM ? 0 : Format->cbSize;
  Block = AllocBlock(static_cast<int32_t>(sizeof(TWaveFormatEx)) + extra);
  if (Block == nullptr) return wioErrNoMemory;
  std::memcpy(&Block->Format, Format, sizeof(TWaveFormatEx) + static_cast<size_t>(extra));
  if (extra == 0) Block->Format.cbSize = 0;
  // The empty lists are what wioCopyFileInfo requires of a destination.
  int32_t result = RiffInitINFO(Block->InfoChunk);
  if (result == 0) result = RiffInitDISP(Block->DispList);
  if (result != 0) {
    ReleaseBlock(Block);
    return wioErrNoMemory;
  }
  return 0;
}

int32_t wioCopyFileInfo(PWAVEIOCB Destination, PWAVEIOCB Source) {
  if (Destination == nullptr || Source == nullptr) return wioErrBadParam;
  if (Destination->InfoChunk == nullptr || Destination->DispList == nullptr) return wioErrGeneral;
  // A source without lists, such as a raw block, copies nothing.
  if (Source->InfoChunk != nullptr && RiffCopyInfo(Destination->InfoChunk, Source->InfoChunk) != 0) return wioErrGeneral;
  if (Source->DispList != nullptr && RiffCopyDISP(Destination->DispList, Source->DispList) != 0) return wioErrGeneral;
  return 0;
}

int32_t wioFreeFileInfo(PWAVEIOCB& Block) {
  if (Block == nullptr) return wioErrBadParam;
  wioFileClose(Block->Handle, Block->ResourceHandle);
  ReleaseBlock(Block);
  return 0;
}

bool wioIsWaveFile(const void* Name, uint32_t Flags) {
  PWAVEIOCB block = nullptr;
  // A full description must succeed, so unless Flags has wioInfoOnly, a RIFF WAVE lacking format
  // or data counts as no wave file.
  if (wioReadFileInfo(block, Name, kFormWAVE, Flags) != 0) return false;
  wioFreeFileInfo(block);
  return true;
}
