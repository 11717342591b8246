#pragma once
// One buffer pulled from a chain component the way the output's worker pulls it.
#include <cstdint>
#include <vector>

#include "engine/DSPComponent.h"
#include "engine/WaveHeader.h"

template <typename TByte>
struct TPulled {
  std::vector<TByte> Data;
  bool More = false;
};

template <typename TByte = char>
TPulled<TByte> PullBuffer(TMMDSPComponent& From, uint32_t Bytes) {
  PMMWaveHdr header = AllocWaveHeader(static_cast<int32_t>(Bytes));
  bool more = false;
  From.BufferLoad(header, more);
  TPulled<TByte> pulled{std::vector<TByte>(header->lpData, header->lpData + header->dwBytesRecorded), more};
  FreeWaveHeader(header);
  return pulled;
}
