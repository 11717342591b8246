#include "display/DisplayTick.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A steady-clock loop of its own. Ticks that fall due while the callback is still running
// are skipped rather than queued, so a slow callback never causes a burst.
class TThreadTick final : public TDisplayTick {
 public:
  TThreadTick(TCallback Callback, bool Suspended)
      : FCallback(std::move(Callback)), FSuspended(Suspended ? 1 : 0), FThread([this] { Run(); }) {}

  ~TThreadTick() override {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }

  void Suspend() override {
    std::lock_guard<std::mutex> guard(FLock);
    ++FSuspended;
  }

  void Resume() override {
    std::lock_guard<std::mutex> guard(FLock);
    if (FSuspended > 0) --FSuspended;
  }

 private:
  void Run() {
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(kIntervalMs);
    auto next = clock::now() + period;
    std::unique_lock<std::mutex> lock(FLock);
    while (!FStop) {
      if (FWake.wait_until(lock, next, [this] { return FStop; })) break;
      const auto now = clock::now();
      while (next <= now) next += period;
      if (FSuspended == 0) {
        lock.unlock();
        FCallback();
        lock.lock();
      }
    }
  }

  TCallback FCallback;
  std::mutex FLock;
  std::condition_variable FWake;
  int FSuspended;
  bool FStop = false;
  std::thread FThread;
};

}  // namespace

std::unique_ptr<TDisplayTick> TDisplayTick::Create(TCallback Callback, bool Suspended) {
  return std::make_unique<TThreadTick>(std::move(Callback), Suspended);
}
