/*
 * Places a buffer header and its sample data in one allocation, with the data directly behind the
 * header, and frees both through that single block.
 */
#include "engine/WaveHeader.h"

#include <new>

#include "engine/GlobalMem.h"

PMMWaveHdr AllocWaveHeader(int32_t DataBytes) {
  auto* block = static_cast<char*>(GlobalAllocMem(static_cast<int32_t>(sizeof(TMMWaveHdr)) + DataBytes));
  auto* header = new (block) TMMWaveHdr{};
  header->lpData = block + sizeof(TMMWaveHdr);
  header->dwBufferLength = static_cast<uint32_t>(DataBytes);
  return header;
}

void FreeWaveHeader(PMMWaveHdr& Header) { GlobalFreeMem(Header); }
