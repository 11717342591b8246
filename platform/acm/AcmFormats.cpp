/*
 * Checks a wave format record and turns it into a TAcmSource or a TAcmTarget. AcmDescribeSource
 * reads the common fields and checks the channel count, rate and block align. It resolves an
 * extensible record to its sub-format tag, then DescribeCoded applies each codec's rules and fills
 * in the codec, the frames per block and, for MS ADPCM, the coefficient table. Targets are limited
 * to plain 8- or 16-bit PCM with one or two channels. The remaining functions decide whether a
 * conversion is offered, pick a play rate and build the PCM record that is suggested.
 */
#include "platform/acm/AcmFormats.h"

#include <cstring>

#include "platform/codecs/Gsm610.h"
#include "platform/codecs/ImaAdpcm.h"

namespace {

constexpr uint16_t kWavePcm = 0x0001;
// The extensible extra data is two bytes of valid bits, four bytes of channel mask and the 16-byte
// sub-format GUID.
constexpr int32_t kExtensibleExtra = 22;
// The fixed tail of the KSDATAFORMAT_SUBTYPE_* identifiers that carry a format tag.
constexpr uint8_t kSubFormatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Codec data begins after the 18 bytes of fixed fields in the record.
const uint8_t* Extra(const TAcmWaveFormat* Format) { return reinterpret_cast<const uint8_t*>(Format) + 18; }

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool RateInRange(int32_t Rate) { return Rate >= kAcmMinRate && Rate <= kAcmMaxRate; }

// The tag the extensible record's sub-format stands for, or 0.
uint16_t ExtensibleSubTag(const TAcmWaveFormat* Format) {
  if (Format->cbSize < kExtensibleExtra) return 0;
  // The GUID follows the valid bits and channel mask. Its first four bytes hold the tag as a
  // 32-bit little-endian value, so the upper half must be zero.
  const uint8_t* guid = Extra(Format) + 6;
  if (ReadU16(guid + 2) != 0 || std::memcmp(guid + 4, kSubFormatTail, sizeof(kSubFormatTail)) != 0) return 0;
  return ReadU16(guid);
}

bool DescribeLinear(TAcmSource& Out, uint16_t Tag) {
  if (Tag == kWavePcm) {
    if (Out.Bits != 8 && Out.Bits != 16 && Out.Bits != 24 && Out.Bits != 32) return false;
    Out.Codec = TAcmCodec::Pcm;
  } else {
    if (Out.Bits != 32 && Out.Bits != 64) return false;
    Out.Codec = TAcmCodec::Float;
  }
  // The block must be exactly one frame; for example, stereo 24-bit needs 2 * 24 / 8 = 6.
  return Out.BlockAlign == Out.Channels * Out.Bits / 8;
}

bool DescribeImaAdpcm(const TAcmWaveFormat* Format, TAcmSource& Out) {
  const int32_t most = ImaFramesPerBlock(Out.BlockAlign, Out.Channels);
  // Only 4-bit samples are accepted, and at least one frame must fit in a block.
  if (Out.Bits != 4 || most < 1) return false;
  // A count given in the codec data must lie between 1 and the most the block can hold; without
  // codec data, that most is used.
  Out.FramesPerBlock = Format->cbSize >= 2 ? ReadU16(Extra(Format)) : most;
  return Out.FramesPerBlock >= 1 && Out.FramesPerBlock <= most;
}

bool DescribeMsAdpcm(const TAcmWaveFormat* Format, TAcmSource& Out) {
  const int32_t most = MsAdpcmFramesPerBlock(Out.BlockAlign, Out.Channels);
  // At least two frames per block are required, both for what fits and for what the codec data
  // states.
  if (Out.Bits != 4 || most < 2) return false;
  Out.FramesPerBlock = Format->cbSize >= 2 ? ReadU16(Extra(Format)) : most;
  if (Out.FramesPerBlock < 2 || Out.FramesPerBlock > most) return false;
  // The standard table is used unless a nonzero count fits the codec data: 4 bytes of header plus
  // 4 per pair, so 7 pairs need cbSize >= 32. A count that does not fit keeps the standard set.
  Out.Coefs = MsAdpcmStandardCoefs();
  if (Format->cbSize >= 4) {
    const int32_t count = ReadU16(Extra(Format) + 2);
    if (count > 0 && 4 + 4 * count <= Format->cbSize) {
      Out.Coefs.clear();
      const uint8_t* p = Extra(Format) + 4;
      for (int32_t i = 0; i < count; ++i, p += 4)
        Out.Coefs.push_back({static_cast<int16_t>(ReadU16(p)), static_cast<int16_t>(ReadU16(p + 2))});
    }
  }
  return true;
}

bool DescribeCoded(const TAcmWaveFormat* Format, uint16_t Tag, TAcmSource& Out) {
  switch (Tag) {
    case kWavePcm:
    case WAVE_FORMAT_IEEE_FLOAT:
      return DescribeLinear(Out, Tag);
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
      Out.Codec = Tag == WAVE_FORMAT_ALAW ? TAcmCodec::ALaw : TAcmCodec::MuLaw;
      // One byte per sample, so a block is one byte per channel.
      return Out.Bits == 8 && Out.BlockAlign == Out.Channels;
    case WAVE_FORMAT_IMA_ADPCM:
      Out.Codec = TAcmCodec::ImaAdpcm;
      return DescribeImaAdpcm(Format, Out);
    case WAVE_FORMAT_ADPCM:
      Out.Codec = TAcmCodec::MsAdpcm;
      return DescribeMsAdpcm(Format, Out);
    case WAVE_FORMAT_GSM610:
      Out.Codec = TAcmCodec::Gsm610;
      Out.FramesPerBlock = kGsmFramesPerBlock;
      // GSM is accepted only as mono with the fixed block size.
      return Out.Channels == 1 && Out.BlockAlign == kGsmBlockBytes;
    default:
      return false;
  }
}

}  // namespace

bool AcmDescribeSource(const TAcmWaveFormat* Format, TAcmSource& Out) {
  if (Format == nullptr) return false;
  // Resetting drops Coefs and FramesPerBlock left from an earlier call; linear formats keep the
  // default of one frame per block.
  Out = TAcmSource{};
  Out.Channels = Format->nChannels;
  Out.Rate = static_cast<int32_t>(Format->nSamplesPerSec);
  Out.Bits = Format->wBitsPerSample;
  Out.BlockAlign = Format->nBlockAlign;
  if (Out.Channels < 1 || Out.Channels > kAcmMaxChannels || !RateInRange(Out.Rate) || Out.BlockAlign < 1)
    return false;
  uint16_t tag = Format->wFormatTag;
  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    tag = ExtensibleSubTag(Format);
    // An extensible record is accepted only with a PCM or float sub-format; a malformed GUID
    // yields 0 and is rejected.
    if (tag != kWavePcm && tag != WAVE_FORMAT_IEEE_FLOAT) return false;
  }
  return DescribeCoded(Format, tag, Out);
}

bool AcmDescribeTarget(const TAcmWaveFormat* Format, TAcmTarget& Out) {
  // Targets must carry the plain PCM tag; extensible records are refused.
  if (Format == nullptr || Format->wFormatTag != kWavePcm) return false;
  Out.Channels = Format->nChannels;
  Out.Rate = static_cast<int32_t>(Format->nSamplesPerSec);
  Out.Bits = Format->wBitsPerSample;
  Out.BlockAlign = Format->nBlockAlign;
  return (Out.Bits == 8 || Out.Bits == 16) && (Out.Channels == 1 || Out.Channels == 2) && RateInRange(Out.Rate) &&
         Out.BlockAlign == Out.Channels * Out.Bits / 8;
}

// Coded sources pass only when the rates are equal; for example, IMA ADPCM at 22050 Hz to PCM at
// 44100 Hz is refused.
bool AcmConversionOffered(const TAcmSource& Source, const TAcmTarget& Target) {
  // Coded formats decode at their own rate; rate conversion is a step on linear samples after
  // that (integer or floating point).
  return Source.Codec == TAcmCodec::Pcm || Source.Codec == TAcmCodec::Float || Source.Rate == Target.Rate;
}

// Integer halving: 384000 -> 192000 -> 96000, and 176400 -> 88200.
int32_t AcmPlayRate(int32_t Rate) {
  while (Rate > kAcmMaxPlayRate) Rate /= 2;
  return Rate;
}

void AcmBuildPcmFormat(TAcmWaveFormat* Format, int32_t Bits, int32_t Channels, int32_t Rate) {
  Format->wFormatTag = kWavePcm;
  Format->nChannels = static_cast<uint16_t>(Channels);
  Format->nSamplesPerSec = static_cast<uint32_t>(Rate);
  Format->wBitsPerSample = static_cast<uint16_t>(Bits);
  // For example, 16-bit stereo at 44100 Hz gives a block align of 4 and 176400 bytes per second.
  Format->nBlockAlign = static_cast<uint16_t>(Bits * Channels / 8);
  Format->nAvgBytesPerSec = static_cast<uint32_t>(Format->nBlockAlign) * static_cast<uint32_t>(Rate);
  Format->cbSize = 0;
}
