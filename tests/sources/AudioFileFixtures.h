#pragma once
// Wave files whose samples say where they come from, and a stand-alone reader that records
// how the audio file component hands them out.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sources/AudioFile.h"
#include "tests/sources/RiffImage.h"

namespace audiotest {

constexpr uint32_t kRate = 8000;
// Frames in one millisecond at kRate.
constexpr int32_t kMsFrames = 8;
constexpr int16_t kLeft = 8000;

// 16-bit stereo: the left channel holds kLeft throughout, the right one the frame number, so a
// gain shows on the left and a position on the right.
inline std::vector<int16_t> MarkedSamples(int32_t Frames) {
  std::vector<int16_t> s(static_cast<size_t>(Frames) * 2);
  for (int32_t i = 0; i < Frames; ++i) {
    s[2 * static_cast<size_t>(i)] = kLeft;
    s[2 * static_cast<size_t>(i) + 1] = static_cast<int16_t>(i % 30000);
  }
  return s;
}

inline RiffImage::Bytes PcmWave(uint16_t Bits, uint16_t Channels, const RiffImage::Bytes& Data, uint32_t Rate = kRate) {
  return RiffImage::Wave({RiffImage::Fmt(WAVE_FORMAT_PCM, Channels, Rate, Bits), RiffImage::Chunk("data", Data)});
}

inline RiffImage::Bytes MarkedWave(int32_t Frames) {
  const std::vector<int16_t> s = MarkedSamples(Frames);
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  return PcmWave(16, 2, RiffImage::Bytes(p, p + s.size() * 2));
}

// One ReadFileData call's result.
struct TRead {
  std::vector<uint8_t> Bytes;
  bool More = false;
};

// Reads until a call delivers nothing, and Extra calls after that.
inline std::vector<TRead> ReadCalls(TMMAudioFile& File, int32_t BufferBytes, int Extra = 1) {
  std::vector<TRead> calls;
  std::vector<uint8_t> buffer(static_cast<size_t>(BufferBytes));
  int empty = 0;
  for (int guard = 0; guard < 1000000 && empty <= Extra; ++guard) {
    TRead r;
    const int32_t n = File.ReadFileData(buffer.data(), BufferBytes, r.More);
    r.Bytes.assign(buffer.begin(), buffer.begin() + n);
    if (n == 0) ++empty;
    calls.push_back(std::move(r));
  }
  return calls;
}

}  // namespace audiotest
