#pragma once
// The two records the wave device calls take: the wave format and the buffer header. They keep
// the layout of WAVEFORMATEX and WAVEHDR, so the engine's buffers can be queued as they are.
#include <cstdint>

#pragma pack(push, 1)
struct TWaveFormatEx {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(TWaveFormatEx) == 18, "TWaveFormatEx must keep the 18-byte WAVEFORMATEX layout");
static_assert(__builtin_offsetof(TWaveFormatEx, nSamplesPerSec) == 4);
static_assert(__builtin_offsetof(TWaveFormatEx, nBlockAlign) == 12);
static_assert(__builtin_offsetof(TWaveFormatEx, cbSize) == 16);

using PWaveFormatEx = TWaveFormatEx*;

constexpr uint16_t WAVE_FORMAT_PCM = 1;

constexpr uint32_t WHDR_DONE = 0x00000001;
constexpr uint32_t WHDR_PREPARED = 0x00000002;
constexpr uint32_t WHDR_INQUEUE = 0x00000010;

struct TWaveHdr {
  char* lpData;
  uint32_t dwBufferLength;
  uint32_t dwBytesRecorded;
  uintptr_t dwUser;
  uint32_t dwFlags;
  uint32_t dwLoops;
  TWaveHdr* lpNext;
  uintptr_t reserved;
};
using PWaveHdr = TWaveHdr*;
