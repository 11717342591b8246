#pragma once
// Turns the stored bytes of a source format into interleaved samples scaled to [-1, 1).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/acm/AcmFormats.h"

class TGsm610Decoder;

class TAcmDecoder {
 public:
  explicit TAcmDecoder(const TAcmSource& Source);
  ~TAcmDecoder();

  bool IsValid() const;
  // Decodes Bytes bytes: whole blocks, and at the end of the data possibly one short block
  // (decoded as far as it holds whole samples). Appends the frames to Out.
  void Decode(const uint8_t* Data, int32_t Bytes, std::vector<double>& Out);

 private:
  void DecodeLinear(const uint8_t* Data, int32_t Frames, std::vector<double>& Out);
  void DecodeBlock(const uint8_t* Block, int32_t Bytes, std::vector<double>& Out);

  TAcmSource FSource;
  std::unique_ptr<TGsm610Decoder> FGsm;
  std::vector<int16_t> FBlock;
};
