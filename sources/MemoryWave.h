#pragma once
// The wave file component with the whole file image held in memory.
#include "sources/WaveFile.h"

class TMMCustomMemoryWave : public TMMCustomWaveFile {
 public:
  explicit TMMCustomMemoryWave(TComponent* AOwner = nullptr) : TMMCustomWaveFile(AOwner, true) {}
};

class TMMMemoryWave : public TMMCustomMemoryWave {
 public:
  using TMMCustomMemoryWave::TMMCustomMemoryWave;
};
