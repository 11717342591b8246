/*
 * Decodes WAV Microsoft ADPCM blocks. The header is read as per-channel predictor numbers, then
 * steps, then two history samples that fill the first two output frames. Each later code predicts
 * from its own channel's two previous samples, adds the code times the current step, and adapts
 * that channel's step; channels take codes in turn.
 */
#include "platform/codecs/MsAdpcm.h"

#include <algorithm>

namespace {

constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kMinStep = 16;
// Damaged data can grow the step without end; no real stream comes near this, and it keeps
// every product inside 32 bits.
constexpr int kMaxStep = 0x7FFFFFFF / 768;

int32_t ReadInt16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

struct TChannelState {
  int Coef1;
  int Coef2;
  int Step;
};

int16_t DecodeCode(int Code, TChannelState& State, int Sample1, int Sample2) {
  const int step = State.Step;
  // The adapted step serves the next code; this code uses the step from before.
  State.Step = std::clamp((kAdapt[Code] * step) >> 8, kMinStep, kMaxStep);
  const int predicted = (Sample1 * State.Coef1 + Sample2 * State.Coef2) >> 8;
  // Maps the 4-bit code to -8..7: code 9 gives 9 - 16 = -7.
  const int signedCode = Code - ((Code & 8) << 1);
  return static_cast<int16_t>(std::clamp(signedCode * step + predicted, -32768, 32767));
}

}  // namespace

const std::vector<TMsAdpcmCoef>& MsAdpcmStandardCoefs() {
  static const std::vector<TMsAdpcmCoef> coefs = {{256, 0},  {512, -256}, {0, 0},     {192, 64},
                                                  {240, 0},  {460, -208}, {392, -232}};
  return coefs;
}

int32_t MsAdpcmFramesPerBlock(int32_t BlockAlign, int32_t Channels) {
  return MsAdpcmFramesInBytes(BlockAlign, Channels, 0x7FFFFFFF);
}

int32_t MsAdpcmFramesInBytes(int32_t Bytes, int32_t Channels, int32_t SamplesPerBlock) {
  const int32_t header = 7 * Channels;
  if (Channels <= 0 || Bytes < header) return 0;
  // Two codes fit in each byte after the header and are shared among the channels, plus the two
  // header frames. Example: mono with 256 bytes gives 2 * (256 - 7) + 2 = 500 frames.
  return std::min((2 * (Bytes - header)) / Channels + 2, SamplesPerBlock);
}

void MsAdpcmDecodeBlock(const uint8_t* Block, int32_t Channels, int32_t Frames,
                        const std::vector<TMsAdpcmCoef>& Coefs, int16_t* Out) {
  if (Frames <= 0) return;
  std::vector<TChannelState> state(static_cast<size_t>(Channels));
  const uint8_t* p = Block;
  for (auto& s : state) {
    size_t predictor = *p++;
    if (predictor >= Coefs.size()) predictor = 0;
    s.Coef1 = Coefs[predictor].Coef1;
    s.Coef2 = Coefs[predictor].Coef2;
  }
  for (auto& s : state) {
    s.Step = ReadInt16(p);
    p += 2;
  }
  // The header holds the second history sample first: it is the block's first output.
  for (int32_t ch = 0; ch < Channels; ++ch, p += 2) {
    if (Frames > 1) Out[Channels + ch] = static_cast<int16_t>(ReadInt16(p));
  }
  for (int32_t ch = 0; ch < Channels; ++ch, p += 2) Out[ch] = static_cast<int16_t>(ReadInt16(p));
  int16_t* out = Out + 2 * Channels;
  int16_t* const end = Out + Frames * Channels;
  int32_t ch = 0;
  bool high = true;
  while (out < end) {
    const int code = high ? (*p >> 4) : (*p++ & 0x0F);
    high = !high;
    *out = DecodeCode(code, state[static_cast<size_t>(ch)], out[-Channels], out[-2 * Channels]);
    ++out;
    if (++ch == Channels) ch = 0;
  }
}
