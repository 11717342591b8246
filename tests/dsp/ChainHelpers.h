#pragma once
// Small pieces for driving one chain component by hand in tests.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/DSPComponent.h"
#include "engine/GlobalMem.h"
#include "engine/WaveFormat.h"
#include "engine/WaveHeader.h"

inline TWaveFormatEx PcmFormat(uint16_t Bits, uint16_t Channels, int32_t Rate) {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, Bits, Channels, Rate);
  return format;
}

// A buffer header owning its data, filled from a byte image.
class TestBuffer {
 public:
  explicit TestBuffer(const void* Bytes, size_t Count) : FHeader(AllocWaveHeader(static_cast<int32_t>(Count))) {
    std::memcpy(FHeader->lpData, Bytes, Count);
    FHeader->dwBytesRecorded = static_cast<uint32_t>(Count);
  }
  template <typename T>
  explicit TestBuffer(const std::vector<T>& Samples) : TestBuffer(Samples.data(), Samples.size() * sizeof(T)) {}
  ~TestBuffer() { FreeWaveHeader(FHeader); }
  TestBuffer(const TestBuffer&) = delete;
  TestBuffer& operator=(const TestBuffer&) = delete;

  PWaveHdr Header() { return FHeader; }
  template <typename T>
  std::vector<T> As() const {
    std::vector<T> out(FHeader->dwBytesRecorded / sizeof(T));
    std::memcpy(out.data(), FHeader->lpData, out.size() * sizeof(T));
    return out;
  }

 private:
  PMMWaveHdr FHeader;
};

// An upstream component that fills pulled buffers with a fixed byte image.
class FillingSource : public TMMDSPComponent {
 public:
  explicit FillingSource(std::vector<char> Image) : FImage(std::move(Image)) {}
  bool HasInputProperty() const override { return false; }
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override {
    std::memcpy(lpWaveHdr->lpData, FImage.data(), FImage.size());
    lpWaveHdr->dwBytesRecorded = static_cast<uint32_t>(FImage.size());
    MoreBuffers = true;
  }

 private:
  std::vector<char> FImage;
};

// An upstream component that hands out Samples once, as much as each pull asks for, and
// says no more with the last of them.
class PullSource : public TMMDSPComponent {
 public:
  explicit PullSource(std::vector<int16_t> Samples) : FSamples(std::move(Samples)) {}
  bool HasInputProperty() const override { return false; }
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override {
    const size_t n = std::min<size_t>(lpWaveHdr->dwBufferLength / 2, FSamples.size() - FAt);
    std::memcpy(lpWaveHdr->lpData, FSamples.data() + FAt, n * 2);
    FAt += n;
    lpWaveHdr->dwBytesRecorded = static_cast<uint32_t>(n * 2);
    MoreBuffers = FAt < FSamples.size();
  }

 private:
  std::vector<int16_t> FSamples;
  size_t FAt = 0;
};

template <typename T>
std::vector<char> Bytes(const std::vector<T>& Samples) {
  std::vector<char> out(Samples.size() * sizeof(T));
  std::memcpy(out.data(), Samples.data(), out.size());
  return out;
}
