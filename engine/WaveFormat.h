#pragma once
// The wave format record every component describes its samples with, and the routines that
// build, check, copy and convert with it.
#include <cstdint>

#include "platform/waveout/WaveRecords.h"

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
