#pragma once
// One open conversion: decode, mix channels, change the rate, quantise.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/acm/Acm.h"
#include "platform/acm/AcmDecode.h"
#include "platform/acm/AcmFormats.h"
#include "platform/acm/AcmResampler.h"

class TAcmStream {
 public:
  TAcmStream(const TAcmSource& Source, const TAcmTarget& Target, bool HighQuality);

  bool IsValid() const;
  uint32_t DestBytesFor(uint32_t SourceBytes) const;
  uint32_t SourceBytesFor(uint32_t DestBytes) const;
  MMRESULT Convert(TAcmStreamHeader& Header, uint32_t Flags);
  void Reset();

 private:
  bool Resampling() const { return FResampler != nullptr; }
  int32_t OutFramesPerBlock() const { return FSource.FramesPerBlock; }
  // Source bytes this call may take: whole blocks that fit the room left (all of them when
  // the rate changes, since that output is not known exactly), plus a short last block at the end.
  uint32_t SourceToTake(const TAcmStreamHeader& Header, uint32_t Room, bool End) const;
  bool Produce(const uint8_t* Data, uint32_t Bytes, bool Flush);
  uint32_t Emit(uint8_t* Dest, uint32_t Room);

  TAcmSource FSource;
  TAcmTarget FTarget;
  TAcmDecoder FDecoder;
  std::unique_ptr<TAcmResampler> FResampler;
  // Converted bytes the caller's buffer had no room for yet.
  std::vector<uint8_t> FPending;
  size_t FPendingRead = 0;
  std::vector<double> FDecoded, FMixed, FResampled;
};
