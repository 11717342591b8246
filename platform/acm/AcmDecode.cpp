/*
 * Decodes the bytes of a described source format into interleaved doubles. PCM and float are read
 * sample by sample, A-law and mu-law through a table indexed by the stored byte, and IMA ADPCM, MS
 * ADPCM and GSM 6.10 one block at a time into the reusable int16 buffer FBlock, which is then
 * scaled by 1/32768. The decoder keeps its own copy of the source description, and for GSM it owns
 * one GSM decoder that serves every call on this instance.
 */
#include "platform/acm/AcmDecode.h"

#include <cstring>

#include "platform/codecs/G711.h"
#include "platform/codecs/Gsm610.h"
#include "platform/codecs/ImaAdpcm.h"
#include "platform/codecs/MsAdpcm.h"

namespace {

constexpr double kScale16 = 1.0 / 32768.0;

// Places the three little-endian bytes in the top 24 bits, then shifts right by 8 to sign-extend;
// bytes FF FF FF give 0xFFFFFF00 >> 8 = -1.
int32_t ReadInt24(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                              static_cast<uint32_t>(p[2]) << 24) >> 8;
}

// Float data is a float when Bits is 32 and a double otherwise. Integers are divided by
// 2^(Bits-1); 8-bit data is unsigned, so 128 is subtracted first.
double ReadLinear(const uint8_t* p, TAcmCodec Codec, int32_t Bits) {
  if (Codec == TAcmCodec::Float) {
    if (Bits == 32) { float f; std::memcpy(&f, p, 4); return f; }
    double d; std::memcpy(&d, p, 8); return d;
  }
  switch (Bits) {
    case 8: return (static_cast<int32_t>(p[0]) - 128) / 128.0;
    case 16: return static_cast<int16_t>(p[0] | (p[1] << 8)) * kScale16;
    case 24: return ReadInt24(p) / 8388608.0;
    default: { int32_t v; std::memcpy(&v, p, 4); return v / 2147483648.0; }
  }
}

}  // namespace

TAcmDecoder::TAcmDecoder(const TAcmSource& Source) : FSource(Source) {
  if (Source.Codec == TAcmCodec::Gsm610) FGsm = std::make_unique<TGsm610Decoder>();
  // One whole block's frames times channels is the most that any DecodeBlock call writes.
  FBlock.resize(static_cast<size_t>(Source.FramesPerBlock * Source.Channels));
}

TAcmDecoder::~TAcmDecoder() = default;

bool TAcmDecoder::IsValid() const { return FSource.Codec != TAcmCodec::Gsm610 || (FGsm && FGsm->IsValid()); }

void TAcmDecoder::Decode(const uint8_t* Data, int32_t Bytes, std::vector<double>& Out) {
  const int32_t block = FSource.BlockAlign;
  // One extra block is reserved for a short block at the end of the data.
  Out.reserve(Out.size() + static_cast<size_t>((Bytes / block + 1) * FSource.FramesPerBlock * FSource.Channels));
  switch (FSource.Codec) {
    case TAcmCodec::Pcm:
    case TAcmCodec::Float:
      // For linear formats a block is one frame, so Bytes / block whole frames are decoded and a
      // trailing part frame is ignored.
      DecodeLinear(Data, Bytes / block, Out);
      return;
    case TAcmCodec::ALaw:
    case TAcmCodec::MuLaw: {
      const int16_t* table = FSource.Codec == TAcmCodec::ALaw ? G711ALawTable() : G711MuLawTable();
      // Block align equals the channel count here (see AcmFormats), so this is the byte count
      // rounded down to whole frames.
      const int32_t samples = Bytes / block * FSource.Channels;
      for (int32_t i = 0; i < samples; ++i) Out.push_back(table[Data[i]] * kScale16);
      return;
    }
    default:
      // The last block may be short; it is passed with its real length.
      for (int32_t at = 0; at < Bytes; at += block) DecodeBlock(Data + at, Bytes - at < block ? Bytes - at : block, Out);
  }
}

void TAcmDecoder::DecodeLinear(const uint8_t* Data, int32_t Frames, std::vector<double>& Out) {
  const int32_t step = FSource.Bits / 8;
  const int32_t samples = Frames * FSource.Channels;
  for (int32_t i = 0; i < samples; ++i, Data += step) Out.push_back(ReadLinear(Data, FSource.Codec, FSource.Bits));
}

void TAcmDecoder::DecodeBlock(const uint8_t* Block, int32_t Bytes, std::vector<double>& Out) {
  const int32_t channels = FSource.Channels;
  int32_t frames = 0;
  if (FSource.Codec == TAcmCodec::ImaAdpcm) {
    // The frame count comes from the bytes actually present, so a short block decodes only what it
    // holds.
    frames = ImaFramesInBytes(Bytes, channels, FSource.FramesPerBlock);
    ImaDecodeBlock(Block, channels, frames, FBlock.data());
  } else if (FSource.Codec == TAcmCodec::MsAdpcm) {
    frames = MsAdpcmFramesInBytes(Bytes, channels, FSource.FramesPerBlock);
    MsAdpcmDecodeBlock(Block, channels, frames, FSource.Coefs, FBlock.data());
  } else if (Bytes == kGsmBlockBytes) {
    // A short GSM block holds no complete frame pair; it is dropped.
    frames = FGsm->DecodeBlock(Block, FBlock.data()) ? kGsmFramesPerBlock : 0;
  }
  for (int32_t i = 0; i < frames * channels; ++i) Out.push_back(FBlock[static_cast<size_t>(i)] * kScale16);
}
