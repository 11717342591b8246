#pragma once
// A test-only chain source: hands out a fixed block of samples and can be made to wait inside
// a pull, so tests can act while a refill runs on the output's worker thread.
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/DSPComponent.h"
#include "engine/WaveFormat.h"

class TChainSource : public TMMDSPComponent {
 public:
  TChainSource(int Bits, int Channels, int Rate, std::vector<char> Data) : FData(std::move(Data)) {
    TWaveFormatEx format{};
    pcmBuildWaveHeader(&format, static_cast<uint16_t>(Bits), static_cast<uint16_t>(Channels), Rate);
    SetPWaveFormat(&format);
  }

  bool HasInputProperty() const override { return false; }

  void BufferLoad(PWaveHdr Header, bool& MoreBuffers) override {
    const int pull = ++Pulls;
    if (BeforePull) BeforePull(pull);
    const size_t count = std::min<size_t>(Header->dwBufferLength, FData.size() - FOffset);
    if (count > 0) std::memcpy(Header->lpData, FData.data() + FOffset, count);
    FOffset += count;
    Header->dwBytesRecorded = static_cast<uint32_t>(count);
    MoreBuffers = PromiseMore || FOffset < FData.size();
    if (!MoreBuffers) LoopIfAsked(AsMMWaveHdr(Header), MoreBuffers);
  }

  // At the end, a header that asks for looping restarts the data as a wave file does.
  void LoopIfAsked(PMMWaveHdr Header, bool& MoreBuffers) {
    if (!Header->dwLooping) return;
    if (Header->dwLoopCount > 0) --Header->dwLoopsLeft;
    if (Header->dwLoopCount != 0 && Header->dwLoopsLeft < 0) return;
    FOffset = 0;
    ++Loops;
    Header->dwLoopRestarted = -1;
    MoreBuffers = true;
  }

  void Started() override {
    TMMDSPComponent::Started();
    FOffset = 0;
  }

  std::atomic<int> Pulls{0};
  bool PromiseMore = false;
  std::atomic<int> Loops{0};
  // Called on whichever thread pulls, with the pull's number (1 = the first).
  std::function<void(int)> BeforePull;

 private:
  std::vector<char> FData;
  size_t FOffset = 0;
};

// Interleaved 16-bit sine samples, a different frequency per channel so a channel swap shows.
inline std::vector<char> SineBytes(int Rate, int Channels, int Frames) {
  std::vector<char> bytes(static_cast<size_t>(Frames) * Channels * 2);
  auto* samples = reinterpret_cast<int16_t*>(bytes.data());
  for (int f = 0; f < Frames; ++f)
    for (int c = 0; c < Channels; ++c)
      samples[f * Channels + c] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * (440.0 + 110 * c) * f / Rate));
  return bytes;
}
