#pragma once
// The periodic 25 ms tick the displays time their peak fall on: one software timer on the
// library's shared tick. The callback runs on the timer thread; suspensions nest.
#include <functional>
#include <memory>

class TDisplayTick {
 public:
  static constexpr int kIntervalMs = 25;
  using TCallback = std::function<void()>;
  // Makes a running tick that calls Callback.
  using TFactory = std::function<std::unique_ptr<TDisplayTick>(TCallback Callback)>;

  // Never returns none: a tick that cannot run throws EOutOfResources.
  static std::unique_ptr<TDisplayTick> Create(TCallback Callback, bool Suspended);
  // The factory of running shared ticks.
  static TFactory Shared();
  virtual ~TDisplayTick() = default;

  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};
