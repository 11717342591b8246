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

// A source at the end of its data asks this whether to wrap to the start: true while the header
// loops and has rounds left (a count of 0 loops without end); each true answer uses up a round.
inline bool TakeAnotherLoop(PMMWaveHdr Header) {
  if (Header->dwLooping == 0) return false;
  if (Header->dwLoopCount > 0) --Header->dwLoopsLeft;
  return Header->dwLoopCount == 0 || Header->dwLoopsLeft >= 0;
}

// One zero-filled block holding the header and DataBytes of data; lpData points behind the header.
PMMWaveHdr AllocWaveHeader(int32_t DataBytes);
void FreeWaveHeader(PMMWaveHdr& Header);
