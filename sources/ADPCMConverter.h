#pragma once
// The decoding stage behind a file reader for the ADPCM formats the compression manager does
// not take (Microsoft ADPCM is decoded here as well); anything else passes through unchanged
// to the PCM converter behind it.
#include <cstdint>
#include <vector>

#include "engine/DSPComponent.h"
#include "engine/Enums.h"
#include "platform/codecs/DviAdpcm.h"
#include "platform/codecs/MsAdpcm.h"

constexpr uint16_t WAVE_FORMAT_DVI_ADPCM = 0x0033;
constexpr uint16_t WAVE_FORMAT_DVI_ADPCM_ALT = 0x0206;
constexpr uint16_t WAVE_FORMAT_IMA_STREAM = 0x0003;

// The PCM format (Bits 8 or 16) an ADPCM format decodes to; false when it is none of ours.
bool adpcmBuildFormatHeader(const TWaveFormatEx* Adpcm, PWaveFormatEx Pcm, int32_t Bits);
// Decodes whole Microsoft ADPCM blocks (the last may be short) into 16-bit frames; answers
// the samples written. Out needs room for the blocks' frames.
int32_t adpcmDecode4Bit(const TWaveFormatEx* Format, const uint8_t* Src, int32_t Bytes, int16_t* Out);

// Tag 0x0003 is IEEE float for 32- and 64-bit samples; only its 4-bit form is ADPCM.
bool IsStageADPCM(const TWaveFormatEx* Format);

class TMMADPCMConverter : public TMMDSPComponent {
 public:
  explicit TMMADPCMConverter(TComponent* AOwner = nullptr);
  ~TMMADPCMConverter() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  TMMBits BitLength() const { return FBitLength; }
  void SetBitLength(TMMBits Value);
  // PCM or one of the formats decoded here.
  bool CanConvert() const { return FCanConvert; }
  const TADPCMState& State() const { return FState; }

  void ChangePWaveFormat(PWaveFormatEx Format) override;
  void Opened() override;
  void Closed() override;
  void Started() override;
  void Reseting() override;
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

 private:
  void Prepare();
  bool Decoding() const { return FEnabled && FDecodes && FInput != nullptr; }
  void DropPending();
  void CopyPending(PWaveHdr Header);
  // Pulls one chunk and decodes it; answers the bytes pulled.
  int32_t PullAndDecode(PMMWaveHdr Caller);
  int32_t Decode(const uint8_t* Src, int32_t Bytes, bool Final);

  bool FEnabled = true;
  TMMBits FBitLength = b16Bit;
  bool FCanConvert = false;
  bool FDecodes = false;
  PWaveFormatEx FInputFormat = nullptr;
  TADPCMState FState{};
  int32_t FChunk = 0;
  std::vector<uint8_t> FSrc;
  int32_t FSrcKept = 0;
  std::vector<int16_t> FWork;
  std::vector<uint8_t> FOut;
  int32_t FOutRead = 0;
  int32_t FOutAvail = 0;
  bool FReaderMore = false;
  bool FReaderEnded = false;
  PMMWaveHdr FHeader = nullptr;
};
