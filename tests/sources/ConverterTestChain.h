#pragma once
// A memory source that hands out at most a few bytes per pull, and a sink that keeps what is
// pushed to it, to drive a converter the way a chain does.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/DSPComponent.h"
#include "engine/GlobalMem.h"
#include "engine/WaveHeader.h"

class TTestMemorySource : public TMMDSPComponent {
 public:
  TTestMemorySource(const std::vector<uint8_t>& Format, std::vector<uint8_t> Data, uint32_t MostPerPull)
      : FData(std::move(Data)), FMost(MostPerPull) {
    SetPWaveFormat(reinterpret_cast<PWaveFormatEx>(const_cast<uint8_t*>(Format.data())));
  }
  bool HasInputProperty() const override { return false; }
  void Rewind() { FAt = 0; }
  void BufferLoad(PWaveHdr Header, bool& MoreBuffers) override {
    const size_t room = Header->dwBufferLength - Header->dwBytesRecorded;
    const size_t n = std::min({room, static_cast<size_t>(FMost), FData.size() - FAt});
    std::memcpy(Header->lpData + Header->dwBytesRecorded, FData.data() + FAt, n);
    Header->dwBytesRecorded += static_cast<uint32_t>(n);
    FAt += n;
    MoreBuffers = FAt < FData.size();
  }

 private:
  std::vector<uint8_t> FData;
  uint32_t FMost;
  size_t FAt = 0;
};

class TTestSink : public TMMDSPComponent {
 public:
  void BufferReady(PWaveHdr Header) override {
    Received.insert(Received.end(), Header->lpData, Header->lpData + Header->dwBytesRecorded);
    ++Buffers;
    Largest = std::max(Largest, Header->dwBytesRecorded);
  }
  std::vector<uint8_t> Received;
  int Buffers = 0;
  uint32_t Largest = 0;
};

// Pulls everything from Component in buffers of BufferBytes, as the wave output would.
inline std::vector<uint8_t> PullAll(TMMDSPComponent& Component, uint32_t BufferBytes) {
  std::vector<uint8_t> out;
  PMMWaveHdr header = AllocWaveHeader(static_cast<int32_t>(BufferBytes));
  bool more = true;
  for (int guard = 0; more && guard < 1000000; ++guard) {
    header->dwBufferLength = BufferBytes;
    header->dwBytesRecorded = 0;
    more = false;
    Component.BufferLoad(header, more);
    out.insert(out.end(), header->lpData, header->lpData + header->dwBytesRecorded);
  }
  FreeWaveHeader(header);
  return out;
}
