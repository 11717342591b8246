/*
 * Decodes headerless 4-bit ADPCM streams in two variants chosen by a template flag. DVI computes
 * each difference from the step table and saturates the predictor, while IMA takes differences
 * from a table built on first use and lets the predictor wrap at 16 bits. DecodeStream reads each
 * byte high nibble first and sends the low nibble to channel 1 for stereo or channel 0 for mono.
 * The four exported functions only pick the variant and the channel layout.
 */
#include "platform/codecs/DviAdpcm.h"

#include <algorithm>
#include <array>

#include "platform/codecs/ImaTables.h"

namespace {

int32_t DviDifference(int32_t StepIndex, int32_t Magnitude) {
  // Example: a step of 16 and magnitude 3 give (7 * 16) / 8 = 14; the result is capped at 32767.
  return std::min((2 * Magnitude + 1) * kImaStepTable[StepIndex] / 8, 32767);
}

// The first row is the one the IMA variant has always used for the smallest step; the rest
// follow the same rule as DVI.
using TImaRows = std::array<std::array<int32_t, 8>, kImaMaxStepIndex + 1>;
TImaRows BuildImaRows() {
  TImaRows rows{};
  rows[0] = {0, 2, 4, 6, 8, 10, 12, 13};
  for (int32_t i = 1; i <= kImaMaxStepIndex; ++i)
    for (int32_t n = 0; n < 8; ++n) rows[static_cast<size_t>(i)][static_cast<size_t>(n)] = DviDifference(i, n);
  return rows;
}

const TImaRows& ImaRows() {
  // Built once on first use and shared by every later call.
  static const TImaRows rows = BuildImaRows();
  return rows;
}

template <bool Ima>
int16_t DecodeNibble(int32_t Code, TADPCMState& State, int32_t Channel) {
  int32_t& predictor = State.Predictor[Channel];
  int16_t& index = State.StepIndex[Channel];
  // A state that came from elsewhere must not index outside the tables.
  const int32_t at = std::clamp<int32_t>(index, 0, kImaMaxStepIndex);
  const int32_t magnitude = Code & 7;
  int32_t diff = Ima ? ImaStreamDifference(at, magnitude) : DviDifference(at, magnitude);
  if (Code & 8) diff = -diff;
  if (Ima) {
    // Wraps instead of saturating: 32767 + 10 becomes -32759.
    predictor = static_cast<int16_t>(static_cast<uint16_t>(predictor + diff));
  } else {
    predictor = std::clamp(predictor + diff, -32768, 32767);
  }
  index = static_cast<int16_t>(std::clamp(at + kImaIndexAdjust[magnitude], 0, kImaMaxStepIndex));
  return static_cast<int16_t>(predictor);
}

template <bool Ima>
int32_t DecodeStream(const uint8_t* Src, int32_t Bytes, int16_t* Dst, TADPCMState& State, bool Stereo) {
  for (int32_t i = 0; i < Bytes; ++i) {
    *Dst++ = DecodeNibble<Ima>(Src[i] >> 4, State, 0);
    *Dst++ = DecodeNibble<Ima>(Src[i] & 0x0F, State, Stereo ? 1 : 0);
  }
  // Answers two samples per byte for mono and stereo alike; a zero or negative byte count writes
  // nothing and answers 0.
  return Bytes > 0 ? 2 * Bytes : 0;
}

}  // namespace

int32_t ImaStreamDifference(int32_t StepIndex, int32_t Magnitude) {
  return ImaRows()[static_cast<size_t>(StepIndex)][static_cast<size_t>(Magnitude & 7)];
}

int32_t WMDVITOPCM(const uint8_t* Src, int32_t Bytes, int16_t* Dst, TADPCMState& State) {
  return DecodeStream<false>(Src, Bytes, Dst, State, false);
}

int32_t WSDVITOPCM(const uint8_t* Src, int32_t Bytes, int16_t* Dst, TADPCMState& State) {
  return DecodeStream<false>(Src, Bytes, Dst, State, true);
}

int32_t WMIMATOPCM(const uint8_t* Src, int32_t Bytes, int16_t* Dst, TADPCMState& State) {
  return DecodeStream<true>(Src, Bytes, Dst, State, false);
}

int32_t WSIMATOPCM(const uint8_t* Src, int32_t Bytes, int16_t* Dst, TADPCMState& State) {
  return DecodeStream<true>(Src, Bytes, Dst, State, true);
}
