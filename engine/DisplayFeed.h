#pragma once
// What the engine side feeds a display through, so that nothing below the display layer
// needs to know one.
#include <cstdint>

#include "engine/WaveFormat.h"

class TMMDisplayFeed {
 public:
  virtual ~TMMDisplayFeed() = default;
  // Bytes of PCM the display wants per refresh.
  virtual int32_t RefreshSize() const = 0;
  virtual void SetPCMFormat(const TWaveFormatEx* Format) = 0;
  // One slice of PCM in the format last set.
  virtual void RefreshPCMData(const void* Data, int32_t Bytes) = 0;
  virtual void ResetData() = 0;
};
