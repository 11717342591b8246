#pragma once
// RIFF/WAVE file access: one control block describes a wave file (its format, where its
// samples lie, a play range and a read position); routines read it from files, memory images,
// built-in blobs and headerless files, position and read by sample, and write new files.
// Nothing here throws: every routine returns a code (0 = success) or a count (-1 = failure).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/WaveFormat.h"
#include "platform/mmio/Mmio.h"
#include "sources/RiffDisp.h"
#include "sources/RiffInfo.h"

// How a wave was opened (bits of TWAVEIOCB::Flags).
constexpr uint32_t wioFile = 1;
constexpr uint32_t wioResource = 2;
constexpr uint32_t wioMemory = 4;
constexpr uint32_t wioInfoOnly = 8;
constexpr uint32_t wioRaw = 16;

constexpr int32_t wioErrGeneral = 101;
constexpr int32_t wioErrBadParam = 104;
constexpr int32_t wioErrFile = 106;
constexpr int32_t wioErrNoMemory = 107;

constexpr FOURCC kFormWAVE = mmioFOURCC('W', 'A', 'V', 'E');

struct TWAVEIOCB {
  uint32_t Size;
  uint32_t Flags;
  HMMIO Handle;             // for wioRaw an unbuffered handle on the plain file
  MMCKINFO RiffChunk;
  MMCKINFO DataChunk;
  const void* ResourceHandle;
  int32_t FileSize;
  int32_t DataBytes;
  int32_t DataOffset;
  int32_t TotalSamples;
  int32_t FirstSample;
  int32_t LastSample;
  int32_t BytesLeft;
  int32_t Position;
  char* FilePath;           // path, or for wioMemory a copy of the MMIOINFO describing the image
  TDispList* DispList;
  TInfoChunk* InfoChunk;
  TWaveFormatEx Format;     // followed by the format's extra bytes
};
using PWAVEIOCB = TWAVEIOCB*;

constexpr int32_t kWaveIOCBFixed = static_cast<int32_t>(offsetof(TWAVEIOCB, Format));

// Opening and describing.
int32_t wioFileOpen(HMMIO& Handle, MMCKINFO* RiffChunk, const void*& ResourceHandle, uint32_t Flags,
                    FOURCC FormType, const void* Name);
int32_t wioFileClose(HMMIO& Handle, const void*& ResourceHandle);
// Name is a path (wioFile), a blob name (wioResource) or an MMIOINFO (wioMemory).
int32_t wioReadFileInfo(PWAVEIOCB& Block, const void* Name, FOURCC FormType, uint32_t Flags);
int32_t wioCreateFileInfo(PWAVEIOCB& Block, const TWaveFormatEx* Format);
int32_t wioBuildFileInfoFromMem(PWAVEIOCB& Block, const void* Data, int32_t Length);
int32_t wioBuildFileInfoFromResource(PWAVEIOCB& Block, const char* ResourceName);
int32_t wioBuildFileInfoFromRAW(PWAVEIOCB& Block, const char* Path, int32_t HeaderSize, uint16_t Bits,
                                uint16_t Channels, int32_t SampleRate);
int32_t wioCopyFileInfo(PWAVEIOCB Destination, PWAVEIOCB Source);
int32_t wioFreeFileInfo(PWAVEIOCB& Block);
bool wioIsWaveFile(const void* Name, uint32_t Flags);

// Reading and writing data.
int32_t wioWaveOpen(PWAVEIOCB Block);
int32_t wioWaveClose(PWAVEIOCB Block);
int32_t wioSetIOBufferSize(PWAVEIOCB Block, int32_t Bytes);
int32_t wioWaveSetFirstSample(PWAVEIOCB Block, int32_t Sample);
int32_t wioWaveSetLastSample(PWAVEIOCB Block, int32_t Sample);
int32_t wioWaveSetPosition(PWAVEIOCB Block, int32_t Sample);
int32_t wioWaveReadData(PWAVEIOCB Block, void* Buffer, int32_t Bytes);
int32_t wioWaveReadSamples(PWAVEIOCB Block, void* Buffer, int32_t Samples);
int32_t wioWaveReadDataDirect(PWAVEIOCB Block, void* Buffer, int32_t Bytes);
int32_t wioWaveWriteData(PWAVEIOCB Block, const void* Buffer, int32_t Bytes);
int32_t wioWaveWriteSamples(PWAVEIOCB Block, const void* Buffer, int32_t Samples);
int32_t wioWaveWriteDataDirect(PWAVEIOCB Block, const void* Buffer, int32_t Bytes);
int32_t wioWriteFileInfo(PWAVEIOCB Block, const char* Path);
int32_t wioWaveCopyUselessChunks(PWAVEIOCB Source, PWAVEIOCB Destination);
int32_t wioWaveLoadFile(const char* Path, PWaveFormatEx& Format, void*& Data, int32_t& Bytes);
int32_t wioWaveSaveFile(const char* Path, const TWaveFormatEx* Format, const void* Data, int32_t Bytes);

// File names.
bool wioGetFullPathName(std::string& Name);
bool wioFileExists(const std::string& Name);
bool wioFileDelete(const std::string& Name);
// Cuts the text back to its last "/" (or ":" / "\"), keeping that character.
void wioExtractPath(std::string& Path);
// Reserves a new temporary file name in the directory of Name (the system's temporary
// directory when Name is empty) and stores it in Name.
bool wioFileCreateTemp(std::string& Name);

// RIFF chunk copies.
int32_t RiffCopyChunk(HMMIO Source, HMMIO Destination, const MMCKINFO* Chunk);
int32_t RiffCopyList(HMMIO Source, HMMIO Destination, const MMCKINFO* Chunk);
