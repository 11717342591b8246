#pragma once
// The buffer header: the device's header fields, then the chain's own fields, with the sample
// data directly behind them in the same block.
#include <cstdint>

#include "platform/waveout/WaveRecords.h"

struct TMMWaveHdr : TWaveHdr {
  TMMWaveHdr* lpNextHdr;     // the header heard after this one (set when pushed)
  int32_t dwLooping;         // -1 true, 0 false: the source must loop
  int32_t dwLoopCount;       // 0 = loop without end
  int32_t dwLoopsLeft;
  int32_t dwLoopRestarted;   // -1 in the buffer in which the source wrapped to the loop start
};
using PMMWaveHdr = TMMWaveHdr*;

inline PMMWaveHdr AsMMWaveHdr(PWaveHdr Header) { return static_cast<PMMWaveHdr>(Header); }

// One zero-filled block holding the header and DataBytes of data; lpData points behind the header.
PMMWaveHdr AllocWaveHeader(int32_t DataBytes);
void FreeWaveHeader(PMMWaveHdr& Header);
