#pragma once
// Turns data the displays cannot read into PCM they can, through the compression manager:
// one stream, one source area of a fixed size and the output area it converts into.
#include <cstdint>
#include <vector>

#include "engine/WaveFormat.h"
#include "platform/acm/Acm.h"

class TPcmDisplayConversion {
 public:
  TPcmDisplayConversion() = default;
  ~TPcmDisplayConversion() { End(); }
  TPcmDisplayConversion(const TPcmDisplayConversion&) = delete;
  TPcmDisplayConversion& operator=(const TPcmDisplayConversion&) = delete;

  // The PCM format the manager suggests for Source; false when it has none.
  static bool SuggestPCM(const TWaveFormatEx* Source, TWaveFormatEx& Pcm);
  static bool CanConvert(const TWaveFormatEx* Source, const TWaveFormatEx* Pcm);

  // Opens the stream for chunks of up to InputBytes; false (and nothing held) on failure.
  bool Begin(const TWaveFormatEx* Source, const TWaveFormatEx* Pcm, int32_t InputBytes);
  // Converts Bytes from the source area; the PCM bytes now in the output area, or -1.
  int32_t Convert(int32_t Bytes);
  void End();

  bool Running() const { return FStream != nullptr; }
  uint8_t* Source() { return FSource.data(); }
  uint8_t* Output() { return FOutput.data(); }
  int32_t OutputSize() const { return static_cast<int32_t>(FOutput.size()); }

 private:
  HACMSTREAM FStream = nullptr;
  TAcmStreamHeader FHeader{};
  std::vector<uint8_t> FSource;
  std::vector<uint8_t> FOutput;
};
