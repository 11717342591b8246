#pragma once
// A device that hears its samples at the clock's pace, with a small device buffer: the null
// device and the capture file share it. Without pacing every frame counts as heard at once.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/waveout/AudioSink.h"

class TClockSink : public TAudioSink {
 public:
  TClockSink(const TWaveFormatEx& Format, bool Paced);

  int64_t Write(const char* Data, int64_t Frames) override;
  int64_t Delay() override;
  void Pause(bool On) override;
  void Drop() override;
  void Wait(int64_t Frames, int MaxMs) override;
  void Wake() override;
  bool Paced() const override { return FPaced; }

 protected:
  // Keeps the frames just handed over; false when they could not be kept.
  virtual bool Store(const char* Data, int64_t Frames) { return true; }
  // Takes back the last Frames frames stored (they were never heard).
  virtual void Unstore(int64_t Frames) {}

  const int32_t FBlockAlign;

 private:
  using TClock = std::chrono::steady_clock;
  int64_t Heard(TClock::time_point Now) const;
  TClock::time_point WhenHeard(int64_t Frames) const;

  const int64_t FRate;
  const int64_t FCapacity;  // frames the pretended device buffer holds
  const bool FPaced;
  // Written and the heard base are read by Delay on other threads, hence the lock.
  std::mutex FLock;
  int64_t FWritten = 0;
  int64_t FHeardBase = 0;  // frames heard when the clock was last anchored
  TClock::time_point FAnchor;
  bool FRunning = false;
  bool FPaused = false;
  std::condition_variable FWoken;
  bool FWakeRequested = false;
};
