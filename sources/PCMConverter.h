#pragma once
// The converter that settles on a PCM output chosen by its properties: the player forces the
// bit length this way, and every audio file decodes its coded formats with one.
#include <cstdint>
#include <initializer_list>

#include "engine/Enums.h"
#include "sources/ACMConverter.h"

enum TMMRequiredParam { rpBits, rpChannels, rpSampleRate };

class TMMRequiredParams {
 public:
  constexpr TMMRequiredParams() = default;
  constexpr TMMRequiredParams(std::initializer_list<TMMRequiredParam> Params) {
    for (TMMRequiredParam p : Params) FBits |= Bit(p);
  }
  constexpr bool Contains(TMMRequiredParam Param) const { return (FBits & Bit(Param)) != 0; }
  constexpr bool operator==(const TMMRequiredParams&) const = default;

 private:
  static constexpr uint8_t Bit(TMMRequiredParam Param) { return static_cast<uint8_t>(1u << Param); }
  uint8_t FBits = 0;
};

constexpr int32_t kMinConverterRate = 8000;
constexpr int32_t kMaxConverterRate = 88200;

class TMMPCMConverter : public TMMACMConverter {
 public:
  explicit TMMPCMConverter(TComponent* AOwner = nullptr);

  bool AutoConvert() const { return FAutoConvert; }
  void SetAutoConvert(bool Value);
  TMMBits BitLength() const { return FBitLength; }
  void SetBitLength(TMMBits Value);
  TMMMode Mode() const { return FMode; }
  // Only mono and stereo are taken.
  void SetMode(TMMMode Value);
  int32_t SampleRate() const { return FSampleRate; }
  // Clamped to 8000..88200.
  void SetSampleRate(int32_t Value);
  TMMRequiredParams Required() const { return FRequired; }
  void SetRequired(TMMRequiredParams Value);

 protected:
  void SuggestFormat() override;

 private:
  // With AutoConvert the new choice is asked for at once; otherwise when the next input arrives.
  void PropertiesChanged();

  bool FAutoConvert = true;
  TMMBits FBitLength = b8Bit;
  TMMMode FMode = mMono;
  int32_t FSampleRate = 11025;
  TMMRequiredParams FRequired{rpBits, rpChannels, rpSampleRate};
};
