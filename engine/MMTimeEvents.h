#pragma once
// The shared 25 ms tick: any number of software timers hang on one multimedia timer, which runs
// exactly while at least one of them is not suspended (the timer period is held while any of
// them exists). Callbacks run on the timer thread with the list locked, so they must not create
// or kill software timers; they may suspend or resume them.
#include <cstdint>

constexpr int32_t kMMTimeTick = 25;

struct TMMTimeEvent;
using TMMTimeCallback = void (*)(TMMTimeEvent* Record, void* User);

struct TMMTimeEvent {
  int32_t Interval;  // ms, at least one tick
  void* User;
  TMMTimeCallback Callback;
  int32_t Suspended;  // runs only at 0
  int32_t Elapsed;    // ms since the last call
  TMMTimeEvent* Next;
};

// A new record, or nullptr when no tick could be started.
TMMTimeEvent* MMTimeSetEvent(int32_t Interval, bool Suspended, TMMTimeCallback Callback, void* User);
void MMTimeSetInterval(TMMTimeEvent* Record, int32_t Interval);
// Suspensions nest: each suspend needs its resume.
void MMTimeSuspendEvent(TMMTimeEvent* Record);
void MMTimeResumeEvent(TMMTimeEvent* Record);
void MMTimeKillEvent(TMMTimeEvent* Record);
// Number of live records.
int32_t MMTimeEventCount();
// Whether the multimedia timer under the tick is running (some record is not suspended).
bool MMTimeTickRunning();
