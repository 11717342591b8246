#pragma once
// GSM 6.10 full-rate speech as stored in WAV files (format tag 0x0031): 65-byte blocks, each
// holding two frames (33 + 32 bytes, the "WAV49" packing) of 160 samples, mono.
#include <cstdint>

constexpr int32_t kGsmBlockBytes = 65;
constexpr int32_t kGsmFramesPerBlock = 320;

class TGsm610Decoder {
 public:
  TGsm610Decoder();
  ~TGsm610Decoder();
  TGsm610Decoder(const TGsm610Decoder&) = delete;
  TGsm610Decoder& operator=(const TGsm610Decoder&) = delete;

  bool IsValid() const { return FHandle != nullptr; }
  // Decodes one whole block into 320 samples; false when the data is not GSM.
  bool DecodeBlock(const uint8_t* Block, int16_t* Out);

 private:
  void* FHandle = nullptr;
};
