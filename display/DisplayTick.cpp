#include "display/DisplayTick.h"

#include "engine/Errors.h"
#include "engine/MMTimeEvents.h"

namespace {

// One software timer on the shared 25 ms tick.
class TSharedTick final : public TDisplayTick {
 public:
  TSharedTick(TCallback Callback, bool Suspended) : FCallback(std::move(Callback)) {
    FRecord = MMTimeSetEvent(kIntervalMs, Suspended, &TSharedTick::Fire, this);
    if (FRecord == nullptr) throw EOutOfResources("Not enough timers available");
  }
  // The kill waits for a callback in progress: the tick runs its callbacks under its lock.
  ~TSharedTick() override { MMTimeKillEvent(FRecord); }

  void Suspend() override { MMTimeSuspendEvent(FRecord); }
  void Resume() override { MMTimeResumeEvent(FRecord); }

 private:
  static void Fire(TMMTimeEvent*, void* User) { static_cast<TSharedTick*>(User)->FCallback(); }

  TCallback FCallback;
  TMMTimeEvent* FRecord = nullptr;
};

}  // namespace

std::unique_ptr<TDisplayTick> TDisplayTick::Create(TCallback Callback, bool Suspended) {
  return std::make_unique<TSharedTick>(std::move(Callback), Suspended);
}

TDisplayTick::TFactory TDisplayTick::Shared() {
  return [](TCallback Callback) { return Create(std::move(Callback), false); };
}
