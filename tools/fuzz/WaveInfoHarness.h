#pragma once
// Drives the wave file routines over one memory image the way the player and the wave object
// would: describe it, read all its data by both paths, seek around, copy and write its INFO
// and DISP lists. Shared by the fuzzer and the regression test of what it found.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "sources/Wave.h"
#include "sources/WaveIO.h"

namespace wave_fuzz {

inline void ReadAll(PWAVEIOCB Block, bool Direct) {
  std::vector<char> buffer(777);
  for (int guard = 0; guard < 100000; ++guard) {
    const int32_t got = Direct ? wioWaveReadDataDirect(Block, buffer.data(), 777) : wioWaveReadData(Block, buffer.data(), 777);
    if (got <= 0) break;
  }
}

inline void TouchInfo(PWAVEIOCB Block) {
  volatile size_t sink = 0;
  for (TInfoData* item = Block->InfoChunk != nullptr ? Block->InfoChunk->First : nullptr; item != nullptr; item = item->Next) {
    const char* text = RiffInfoText(Block->InfoChunk, item);
    if (text != nullptr) sink = sink + std::strlen(text);
  }
}

// Copies the lists into a new block and writes it as a file, when a path is given.
inline void WriteCopy(PWAVEIOCB Block, const std::string& Path) {
  if (Path.empty()) return;
  PWAVEIOCB copy = nullptr;
  if (wioCreateFileInfo(copy, &Block->Format) != 0) return;
  if (wioCopyFileInfo(copy, Block) == 0 && wioWriteFileInfo(copy, Path.c_str()) == 0) {
    const char bytes[8] = {};
    wioWaveWriteData(copy, bytes, 8);
    wioWaveClose(copy);
  }
  wioFreeFileInfo(copy);
}

inline void ThroughWave(const uint8_t* Data, size_t Size) {
  TMMWave wave(true);
  std::istringstream stream(std::string(reinterpret_cast<const char*>(Data), Size));
  try {
    wave.LoadFromStream(stream);
    wave.OpenFile();
    std::vector<char> buffer(1000);
    for (int guard = 0; guard < 100000 && wave.BytesLeft() > 0; ++guard) wave.ReadDataBytes(buffer.data(), 1000);
    wave.SetPosition(wave.Length() / 2);
    wave.ReadDataBytes(buffer.data(), 1000);
  } catch (const EMMWaveError&) {
  }
}

inline void Run(const uint8_t* Data, size_t Size, const std::string& WritePath) {
  if (Size > 1 << 20) return;
  PWAVEIOCB block = nullptr;
  if (wioBuildFileInfoFromMem(block, Data, static_cast<int32_t>(Size)) != 0) return;
  TouchInfo(block);
  if (wioWaveOpen(block) == 0) {
    ReadAll(block, false);
    wioWaveSetPosition(block, 0);
    ReadAll(block, true);
    const int32_t total = block->TotalSamples;
    for (int32_t sample : {total / 3, total - 1, total, total + 5, 0}) {
      if (wioWaveSetPosition(block, sample) == 0) ReadAll(block, (sample & 1) != 0);
    }
    if (total > 2 && wioWaveSetLastSample(block, total - 1) == 0 && wioWaveSetFirstSample(block, 1) == 0) {
      wioWaveSetPosition(block, 0);
      ReadAll(block, false);
    }
    wioWaveClose(block);
  }
  WriteCopy(block, WritePath);
  wioFreeFileInfo(block);
  ThroughWave(Data, Size);
}

}  // namespace wave_fuzz
