#pragma once
// The wave format record every component describes its samples with, and the routines that
// build, check, copy and convert with it.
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

void pcmBuildWaveHeader(PWaveFormatEx Format, uint16_t Bits, uint16_t Channels, int32_t SampleRate);
bool pcmIsValidFormat(const TWaveFormatEx* Format);
int32_t wioSizeOfWaveFormat(const TWaveFormatEx* Format);
// A new zero-filled heap copy (GlobalAllocMem) the caller owns, or nullptr.
PWaveFormatEx wioCopyWaveFormat(const TWaveFormatEx* Format);

// Conversions between bytes, sample frames and milliseconds. The format must be present with
// non-zero rate, data rate and block size; results in bytes are whole blocks.
int32_t wioBytesToSamples(const TWaveFormatEx* Format, int32_t Bytes);
int32_t wioSamplesToBytes(const TWaveFormatEx* Format, int32_t Samples);
int32_t wioBytesToTime(const TWaveFormatEx* Format, int32_t Bytes);
int32_t wioTimeToBytes(const TWaveFormatEx* Format, int32_t Time);
int32_t wioSamplesToTime(const TWaveFormatEx* Format, int32_t Samples);
int32_t wioTimeToSamples(const TWaveFormatEx* Format, int32_t Time);
int32_t wioBytesPerSample(const TWaveFormatEx* Format);
