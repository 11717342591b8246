/*
 * Builds and checks PCM format records, copies any format together with its extra bytes, and
 * converts between bytes, sample frames and milliseconds. Each conversion scales with MulDiv32RN
 * through the sample rate or the average byte rate. Results in bytes are then rounded up to whole
 * blocks by BlockRound.
 */
#include "engine/WaveFormat.h"

#include <cstring>

#include "engine/GlobalMem.h"
#include "engine/MulDiv.h"

void pcmBuildWaveHeader(PWaveFormatEx Format, uint16_t Bits, uint16_t Channels, int32_t SampleRate) {
  Format->wFormatTag = WAVE_FORMAT_PCM;
  Format->nChannels = Channels;
  Format->nSamplesPerSec = static_cast<uint32_t>(SampleRate);
  Format->wBitsPerSample = Bits;
  // Widened first: the product of two 16-bit values does not fit an int.
  Format->nBlockAlign = static_cast<uint16_t>((uint32_t{Bits} * Channels) / 8);
  // For example, 16 bits and 2 channels give a block of 4 bytes, and at 44100 Hz that is 176400
  // bytes per second; the 64-bit product keeps large rates from overflowing.
  Format->nAvgBytesPerSec = static_cast<uint32_t>(uint64_t{Format->nBlockAlign} * static_cast<uint32_t>(SampleRate));
  Format->cbSize = 0;
}

bool pcmIsValidFormat(const TWaveFormatEx* Format) {
  // Only 8- or 16-bit mono or stereo PCM from 4000 to 100000 Hz passes; a null format fails.
  return Format != nullptr && Format->wFormatTag == WAVE_FORMAT_PCM &&
         (Format->wBitsPerSample == 8 || Format->wBitsPerSample == 16) &&
         (Format->nChannels == 1 || Format->nChannels == 2) && Format->nSamplesPerSec >= 4000 &&
         Format->nSamplesPerSec <= 100000;
}

int32_t wioSizeOfWaveFormat(const TWaveFormatEx* Format) {
  if (Format == nullptr) return 0;
  // For PCM, cbSize is not read, so the size stays fixed whatever that field holds.
  if (Format->wFormatTag == WAVE_FORMAT_PCM) return sizeof(TWaveFormatEx);
  return static_cast<int32_t>(sizeof(TWaveFormatEx)) + Format->cbSize;
}

PWaveFormatEx wioCopyWaveFormat(const TWaveFormatEx* Format) {
  const int32_t size = wioSizeOfWaveFormat(Format);
  if (size <= 0) return nullptr;
  auto* copy = static_cast<PWaveFormatEx>(GlobalAllocMem(size));
  std::memcpy(copy, Format, static_cast<size_t>(size));
  return copy;
}

namespace {

int32_t BlockRound(const TWaveFormatEx* Format, int32_t Bytes) {
  const int32_t block = Format->nBlockAlign;
  // Rounds up to the next multiple of the block. For example, with a block of 4, 10 bytes become
  // 12 and 12 stays 12.
  return ((Bytes + block - 1) / block) * block;
}

int32_t AvgBytes(const TWaveFormatEx* Format) { return static_cast<int32_t>(Format->nAvgBytesPerSec); }
int32_t Rate(const TWaveFormatEx* Format) { return static_cast<int32_t>(Format->nSamplesPerSec); }

}  // namespace

int32_t wioBytesToSamples(const TWaveFormatEx* Format, int32_t Bytes) {
  // Works through the rates rather than the block size: at 44100 Hz with 176400 bytes per second,
  // 176400 bytes give 44100 frames.
  return MulDiv32RN(Bytes, Rate(Format), AvgBytes(Format));
}

int32_t wioSamplesToBytes(const TWaveFormatEx* Format, int32_t Samples) {
  return BlockRound(Format, MulDiv32RN(Samples, AvgBytes(Format), Rate(Format)));
}

int32_t wioBytesToTime(const TWaveFormatEx* Format, int32_t Bytes) {
  return MulDiv32RN(Bytes, 1000, AvgBytes(Format));
}

int32_t wioTimeToBytes(const TWaveFormatEx* Format, int32_t Time) {
  // For example, 10 ms at 176400 bytes per second gives 1764 bytes, already a multiple of a 4-byte
  // block.
  return BlockRound(Format, MulDiv32RN(Time, AvgBytes(Format), 1000));
}

int32_t wioSamplesToTime(const TWaveFormatEx* Format, int32_t Samples) {
  return MulDiv32RN(Samples, 1000, Rate(Format));
}

int32_t wioTimeToSamples(const TWaveFormatEx* Format, int32_t Time) {
  return MulDiv32RN(Time, Rate(Format), 1000);
}

// One frame converted and then rounded up to a block: 1 × 176400 / 44100 = 4 bytes for 16-bit
// stereo.
int32_t wioBytesPerSample(const TWaveFormatEx* Format) { return wioSamplesToBytes(Format, 1); }
