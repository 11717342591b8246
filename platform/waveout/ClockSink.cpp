#include "platform/waveout/ClockSink.h"

#include <algorithm>

namespace {
// A tenth of a second of buffering: small enough that reset and pause act at once,
// large enough that the driver thread wakes only a few times per buffer.
constexpr int64_t kBufferDivisor = 10;
}  // namespace

TClockSink::TClockSink(const TWaveFormatEx& Format, bool Paced)
    : FBlockAlign(std::max<int32_t>(Format.nBlockAlign, 1)),
      FRate(std::max<int64_t>(Format.nSamplesPerSec, 1)),
      FCapacity(std::max<int64_t>(Format.nSamplesPerSec / kBufferDivisor, 1)),
      FPaced(Paced) {}

int64_t TClockSink::Heard(TClock::time_point Now) const {
  if (!FPaced) return FWritten;
  if (!FRunning) return FHeardBase;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Now - FAnchor).count();
  return std::min(FWritten, FHeardBase + elapsed * FRate / 1000000);
}

TClockSink::TClock::time_point TClockSink::WhenHeard(int64_t Frames) const {
  return FAnchor + std::chrono::microseconds((Frames - FHeardBase) * 1000000 / FRate + 1);
}

int64_t TClockSink::Write(const char* Data, int64_t Frames) {
  std::lock_guard<std::mutex> guard(FLock);
  const auto now = TClock::now();
  const int64_t heard = Heard(now);
  // Starved or not started: the clock starts again with these frames, as a device would.
  if (!FPaused && (!FRunning || heard >= FWritten)) {
    FHeardBase = heard;
    FAnchor = now;
    FRunning = true;
  }
  const int64_t taken = FPaced ? std::min(Frames, FCapacity - (FWritten - heard)) : Frames;
  if (taken <= 0) return 0;
  if (!Store(Data, taken)) return -5;  // EIO
  FWritten += taken;
  return taken;
}

int64_t TClockSink::Delay() {
  std::lock_guard<std::mutex> guard(FLock);
  return FWritten - Heard(TClock::now());
}

void TClockSink::Pause(bool On) {
  std::lock_guard<std::mutex> guard(FLock);
  if (On == FPaused) return;
  if (On) {
    FHeardBase = Heard(TClock::now());
    FRunning = false;
  } else {
    FAnchor = TClock::now();
    FRunning = true;
  }
  FPaused = On;
}

void TClockSink::Drop() {
  std::lock_guard<std::mutex> guard(FLock);
  const int64_t heard = Heard(TClock::now());
  Unstore(FWritten - heard);
  FWritten = FHeardBase = 0;
  FRunning = false;
}

void TClockSink::Wait(int64_t Frames, int MaxMs) {
  std::unique_lock<std::mutex> guard(FLock);
  auto deadline = TClock::now() + std::chrono::milliseconds(MaxMs);
  if (Frames > 0 && FPaced && FRunning) {
    // Room for Frames, but for no less than half the device buffer: the writer then wakes
    // about twenty times a second however small its buffers are.
    const int64_t room = std::max(std::min(Frames, FCapacity), FCapacity / 2);
    const int64_t needed = FWritten - FCapacity + room;
    deadline = std::min(deadline, WhenHeard(needed));
  } else if (Frames > 0) {
    deadline = TClock::now();  // nothing holds the writer back
  }
  FWoken.wait_until(guard, deadline, [this] { return FWakeRequested; });
  FWakeRequested = false;
}

void TClockSink::Wake() {
  std::lock_guard<std::mutex> guard(FLock);
  FWakeRequested = true;
  FWoken.notify_all();
}

TSinkResult CreateNullSink(const TWaveFormatEx& Format) {
  TSinkResult result;
  result.Sink = std::make_unique<TClockSink>(Format, true);
  return result;
}
