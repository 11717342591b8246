#pragma once
// The periodic 25 ms tick the displays time their peak fall on: one software timer on the
// library's shared tick. The callback runs on the timer thread; suspensions nest.
#include <functional>
#include <memory>

class TDisplayTick {
 public:
  static constexpr int kIntervalMs = 25;
  using TCallback = std::function<void()>;

  // Never returns none: a tick that cannot run throws EOutOfResources.
  static std::unique_ptr<TDisplayTick> Create(TCallback Callback, bool Suspended);
  virtual ~TDisplayTick() = default;

  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};
