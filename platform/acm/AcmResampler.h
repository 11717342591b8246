#pragma once
// Streaming sample-rate conversion of interleaved double frames (libsoxr).
#include <cstddef>
#include <cstdint>
#include <vector>

class TAcmResampler {
 public:
  TAcmResampler(int32_t InRate, int32_t OutRate, int32_t Channels, bool HighQuality);
  ~TAcmResampler();
  TAcmResampler(const TAcmResampler&) = delete;
  TAcmResampler& operator=(const TAcmResampler&) = delete;

  bool IsValid() const { return FSoxr != nullptr; }
  double Ratio() const { return FRatio; }
  // Appends the output for the given frames; some output is held back by the filter's delay.
  bool Process(const std::vector<double>& In, std::vector<double>& Out);
  // Appends everything still held back; afterwards the next Process starts a new stream.
  bool Flush(std::vector<double>& Out);
  void Clear();

 private:
  bool Run(const double* In, size_t Frames, std::vector<double>& Out);

  void* FSoxr = nullptr;
  int32_t FChannels;
  double FRatio;
  bool FFlushed = false;
};
