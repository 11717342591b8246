#pragma once
// A chain stage that converts whatever format arrives from its Input to the format it
// settles on, through the compression manager; data passes untouched when nothing differs.
#include "engine/DSPComponent.h"
#include "sources/ACMConvert.h"

// The text raised when the chosen output cannot be reached from the input.
extern const char* const kUnableToConvert;

class TMMACMConverter : public TMMDSPComponent {
 public:
  explicit TMMACMConverter(TComponent* AOwner = nullptr);
  ~TMMACMConverter() override;

  TMMConvertQuality Quality() const { return FQuality; }
  void SetQuality(TMMConvertQuality Value);
  // No conversion is needed, or the needed one is possible.
  bool CanConvert() const { return !FMustConvert || FCanConvert; }
  bool MustConvert() const { return FMustConvert; }
  const TWaveFormatEx* InputFormat() const { return FInputFormat; }
  const TWaveFormatEx* SuggestedFormat() const { return FSuggestFormat; }
  const TACMConvert* Conversion() const { return FConvert; }

  void Loaded() override;
  // The input's format arrives.
  void ChangePWaveFormat(PWaveFormatEx Format) override;
  // The output format asked for; it must be valid PCM.
  void SetPWaveFormat(PWaveFormatEx Format) override;
  void Opened() override;
  void Closed() override;
  void Started() override;
  void Stopped() override;
  void Reseting() override;
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;
  void BufferReady(PWaveHdr lpWaveHdr) override;

 protected:
  // Sets FSuggestFormat to the output this converter aims at.
  virtual void SuggestFormat();
  void PrepareConversion();
  int32_t ChunkSize() const;

  PWaveFormatEx FInputFormat = nullptr;
  PWaveFormatEx FOutputFormat = nullptr;
  PWaveFormatEx FSuggestFormat = nullptr;

 private:
  [[noreturn]] void ConversionFailed();
  int32_t PullInput(PMMWaveHdr Caller);
  void CopyPending(PWaveHdr Header);
  void PushPending();
  int32_t Pending() const;

  int32_t FChunkSize = 0;
  bool FMustConvert = false;
  bool FCanConvert = false;
  PACMConvert FConvert = nullptr;
  bool FMoreBuffers = false;
  bool FInputEnded = false;
  // The final flush has given everything.
  bool FDrained = false;
  TMMConvertQuality FQuality = cqLow;
  PMMWaveHdr FHeader = nullptr;
};
