#pragma once
// What a wave output device writes its samples to. The driver thread makes every call except
// Delay (any thread) and Wake (any thread); Write, Delay, Pause, Drop and Finish are called under
// the driver's lock, Wait outside it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/waveout/WaveRecords.h"

class TAudioSink {
 public:
  virtual ~TAudioSink() = default;
  // Hands over at most Frames frames without waiting; the frames taken, or a negative errno.
  virtual int64_t Write(const char* Data, int64_t Frames) = 0;
  // Frames handed over and not heard yet.
  virtual int64_t Delay() = 0;
  virtual void Pause(bool On) = 0;
  // Forgets what was not heard yet.
  virtual void Drop() = 0;
  // Returns when Frames would fit (0: room does not matter), MaxMs passed, or Wake was called.
  virtual void Wait(int64_t Frames, int MaxMs) = 0;
  virtual void Wake() = 0;
  // False for a device that takes any amount at once and hears it at once (a file written
  // as fast as possible).
  virtual bool Paced() const { return true; }
  // Completes the output before the device closes; false with a reason when that failed.
  virtual bool Finish(std::string& Reason) { return true; }
};

// Opening results: a sink, or an error code (waveout result) with a readable reason.
struct TSinkResult {
  std::unique_ptr<TAudioSink> Sink;
  uint32_t Error = 0;
  std::string Reason;
};

TSinkResult CreateNullSink(const TWaveFormatEx& Format);
TSinkResult CreateCaptureSink(const TWaveFormatEx& Format, const std::string& Path, bool Fast);
TSinkResult CreateAlsaSink(const TWaveFormatEx& Format, const std::string& PcmName);
// Whether the PCM can be opened at all right now (it is closed again at once).
bool AlsaPcmUsable(const std::string& PcmName);
