#pragma once
// What the compression manager understands of a wave format record, and which conversions it
// offers: PCM to any PCM, and every coded format to PCM at its own sample rate.
#include <cstdint>
#include <vector>

#include "platform/acm/Acm.h"
#include "platform/codecs/MsAdpcm.h"

enum class TAcmCodec { Pcm, Float, ALaw, MuLaw, ImaAdpcm, MsAdpcm, Gsm610 };

struct TAcmSource {
  TAcmCodec Codec = TAcmCodec::Pcm;
  int32_t Channels = 0;
  int32_t Rate = 0;
  int32_t Bits = 0;            // bits of one stored sample (container size for PCM and float)
  int32_t BlockAlign = 0;
  int32_t FramesPerBlock = 1;  // sample frames one whole block decodes to
  std::vector<TMsAdpcmCoef> Coefs;
};

struct TAcmTarget {
  int32_t Channels = 0;
  int32_t Rate = 0;
  int32_t Bits = 0;
  int32_t BlockAlign = 0;
};

constexpr int32_t kAcmMinRate = 4000;
// Studio rates up to 384 kHz are read and converted.
constexpr int32_t kAcmMaxRate = 384000;
// The highest rate suggested for playing: output devices and the equalizer take it. A source
// above it is suggested at a half or a quarter of its rate (192 kHz -> 96 kHz, 176.4 -> 88.2).
constexpr int32_t kAcmMaxPlayRate = 96000;
constexpr int32_t kAcmMaxChannels = 8;

// False for formats this manager cannot read (including tag 3 with 4-bit samples, which is a
// different ADPCM sharing the float tag).
bool AcmDescribeSource(const TAcmWaveFormat* Format, TAcmSource& Out);
// Only 8- or 16-bit PCM with one or two channels can be produced.
bool AcmDescribeTarget(const TAcmWaveFormat* Format, TAcmTarget& Out);
bool AcmConversionOffered(const TAcmSource& Source, const TAcmTarget& Target);
// Rate itself when it is no higher than kAcmMaxPlayRate, otherwise the first whole fraction
// (a half, a quarter, ...) that is.
int32_t AcmPlayRate(int32_t Rate);
void AcmBuildPcmFormat(TAcmWaveFormat* Format, int32_t Bits, int32_t Channels, int32_t Rate);
