/*
 * Picks the PCM output format of the converter from its properties: bit length, mono or stereo,
 * sample rate and which of those three are required. Each setter ignores an unchanged or
 * unsupported value, stores the new one and goes through PropertiesChanged. PropertiesChanged
 * rebuilds the suggestion and hands it on only while AutoConvert is set and the component is not
 * quiet.
 */
#include "sources/PCMConverter.h"

#include "engine/GlobalMem.h"
#include "engine/ValueHelpers.h"

TMMPCMConverter::TMMPCMConverter(TComponent* AOwner) : TMMACMConverter(AOwner) {}

void TMMPCMConverter::SetAutoConvert(bool Value) {
  if (Value == FAutoConvert) return;
  FAutoConvert = Value;
  PropertiesChanged();
}

void TMMPCMConverter::SetBitLength(TMMBits Value) {
  if (Value == FBitLength || (Value != b8Bit && Value != b16Bit)) return;
  FBitLength = Value;
  PropertiesChanged();
}

void TMMPCMConverter::SetMode(TMMMode Value) {
  if (Value == FMode || (Value != mMono && Value != mStereo)) return;
  FMode = Value;
  PropertiesChanged();
}

void TMMPCMConverter::SetSampleRate(int32_t Value) {
  // Clamped before the comparison, so once 8000 is set, asking for 4000 changes nothing.
  Value = MinMax(Value, kMinConverterRate, kMaxConverterRate);
  if (Value == FSampleRate) return;
  FSampleRate = Value;
  PropertiesChanged();
}

void TMMPCMConverter::SetRequired(TMMRequiredParams Value) {
  if (Value == FRequired) return;
  FRequired = Value;
  PropertiesChanged();
}

void TMMPCMConverter::SuggestFormat() {
  const int32_t bits = FBitLength == b16Bit ? 16 : 8;
  const int32_t channels = FMode == mStereo ? 2 : 1;
  // With no input yet, the header comes from the properties alone, reusing the buffer an earlier
  // call allocated.
  if (FInputFormat == nullptr) {
    if (FSuggestFormat == nullptr) FSuggestFormat = static_cast<PWaveFormatEx>(GlobalAllocMem(sizeof(TWaveFormatEx)));
    pcmBuildWaveHeader(FSuggestFormat, bits, channels, FSampleRate);
    return;
  }
  acmSuggestPCMFormat(FInputFormat, FSuggestFormat);
  if (FAutoConvert) return;
  const TWaveFormatEx base = *FSuggestFormat;
  GlobalFreeMem(FSuggestFormat);
  FSuggestFormat = static_cast<PWaveFormatEx>(GlobalAllocMem(sizeof(TWaveFormatEx)));
  // Each required parameter comes from the properties and the rest from the manager's suggestion:
  // with only rpBits required and 16-bit set, an 8-bit stereo 22050 suggestion becomes 16-bit
  // stereo 22050.
  pcmBuildWaveHeader(FSuggestFormat, FRequired.Contains(rpBits) ? bits : base.wBitsPerSample,
                     FRequired.Contains(rpChannels) ? channels : base.nChannels,
                     FRequired.Contains(rpSampleRate) ? FSampleRate : static_cast<int32_t>(base.nSamplesPerSec));
}

void TMMPCMConverter::PropertiesChanged() {
  if (!FAutoConvert || IsQuiet()) return;
  SuggestFormat();
  // A PCM input the manager leaves as it is (24-bit, say) is no format one can ask for; the
  // choice then simply stands as the suggestion.
  if (pcmIsValidFormat(FSuggestFormat)) {
    SetPWaveFormat(FSuggestFormat);
  } else {
    PrepareConversion();
  }
}
