#include "engine/MMTimeEvents.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "engine/ValueHelpers.h"
#include "platform/mmtimer/MMTimer.h"
#include "platform/sync/Sync.h"

namespace {

struct TTickService {
  // Creating and killing records is serialised apart from the list lock, so the tick thread
  // can be joined without holding the lock it needs.
  std::mutex Admin;
  TCriticalSection Lock;
  // The multimedia timer runs only while a record is not suspended: a tick that would call
  // nobody is not worth waking the process for. Both under Lock.
  uint32_t TimerID = 0;
  int32_t Active = 0;
  TMMTimeEvent* Head = nullptr;
  std::atomic<int32_t> Count{0};
  std::atomic<int32_t> Reentry{0};

  ~TTickService() {
    // Program end: a tick still running is stopped.
    if (TimerID != 0) timeKillEvent(TimerID);
    if (Count != 0) timeEndPeriod(kMMTimeTick);
  }

  bool Contains(TMMTimeEvent* Record) {
    for (TMMTimeEvent* r = Head; r != nullptr; r = r->Next)
      if (r == Record) return true;
    return false;
  }

  // Under Lock. False when the timer could not be started.
  bool StartIfActive();
  // Under Lock: the timer to kill once Lock is let go when no record is active any more, else 0.
  // Killing it under Lock could wait for the tick thread, which waits for Lock.
  uint32_t TakeIdleTimer() {
    if (Active > 0 || TimerID == 0) return 0;
    return std::exchange(TimerID, 0u);
  }
};

TTickService& Service() {
  static TTickService service;
  return service;
}

void Tick(uint32_t TimerID, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
  TTickService& s = Service();
  if (++s.Reentry == 1) {
    TCriticalSectionGuard guard(s.Lock);
    // A timer let go while it was about to tick is no longer the service's.
    if (TimerID == s.TimerID) {
      for (TMMTimeEvent* r = s.Head; r != nullptr; r = r->Next) {
        if (r->Suspended != 0) continue;
        r->Elapsed += kMMTimeTick;
        if (r->Elapsed >= r->Interval) {
          r->Callback(r, r->User);
          r->Elapsed = 0;
        }
      }
    }
  }
  --s.Reentry;
}

bool TTickService::StartIfActive() {
  if (Active == 0 || TimerID != 0) return true;
  TimerID = timeSetEvent(kMMTimeTick, 0, &Tick, 0, TIME_PERIODIC);
  return TimerID != 0;
}

// From the tick thread itself (a callback suspending its record) the kill does not wait.
void KillTimer(uint32_t TimerID) {
  if (TimerID != 0) timeKillEvent(TimerID);
}

// Runs Change on a record that is in the list, under the lock; the timer then runs exactly while
// a record is active.
template <typename TChange>
void WithRecord(TMMTimeEvent* Record, TChange Change) {
  TTickService& s = Service();
  if (Record == nullptr || s.Count == 0) return;
  uint32_t idle = 0;
  {
    TCriticalSectionGuard guard(s.Lock);
    if (!s.Contains(Record)) return;
    const bool wasActive = Record->Suspended == 0;
    Change(*Record);
    s.Active += (Record->Suspended == 0) - wasActive;
    s.StartIfActive();
    idle = s.TakeIdleTimer();
  }
  KillTimer(idle);
}

}  // namespace

TMMTimeEvent* MMTimeSetEvent(int32_t Interval, bool Suspended, TMMTimeCallback Callback, void* User) {
  TTickService& s = Service();
  std::lock_guard<std::mutex> admin(s.Admin);
  auto* record = new TMMTimeEvent{Max(Interval, kMMTimeTick), User, Callback, Suspended ? 1 : 0, 0, nullptr};
  TCriticalSectionGuard guard(s.Lock);
  if (!Suspended) {
    ++s.Active;
    if (!s.StartIfActive()) {
      --s.Active;
      delete record;
      return nullptr;
    }
  }
  if (++s.Count == 1) timeBeginPeriod(kMMTimeTick);
  TMMTimeEvent** tail = &s.Head;
  while (*tail != nullptr) tail = &(*tail)->Next;
  *tail = record;
  return record;
}

void MMTimeSetInterval(TMMTimeEvent* Record, int32_t Interval) {
  WithRecord(Record, [Interval](TMMTimeEvent& r) {
    r.Interval = Max(Interval, kMMTimeTick);
    r.Elapsed = 0;
  });
}

void MMTimeSuspendEvent(TMMTimeEvent* Record) {
  WithRecord(Record, [](TMMTimeEvent& r) {
    ++r.Suspended;
    r.Elapsed = 0;
  });
}

void MMTimeResumeEvent(TMMTimeEvent* Record) {
  WithRecord(Record, [](TMMTimeEvent& r) {
    if (r.Suspended > 0) --r.Suspended;
  });
}

void MMTimeKillEvent(TMMTimeEvent* Record) {
  TTickService& s = Service();
  if (Record == nullptr) return;
  std::lock_guard<std::mutex> admin(s.Admin);
  if (s.Count == 0) return;
  uint32_t idle = 0;
  {
    TCriticalSectionGuard guard(s.Lock);
    TMMTimeEvent** link = &s.Head;
    while (*link != nullptr && *link != Record) link = &(*link)->Next;
    if (*link == nullptr) return;  // not one of ours
    *link = Record->Next;
    if (Record->Suspended == 0) --s.Active;
    delete Record;
    idle = s.TakeIdleTimer();
    if (--s.Count == 0) timeEndPeriod(kMMTimeTick);
  }
  // Once this returns no callback of the record runs: the tick calls under the lock taken above,
  // and a timer still running ticks for the records that remain.
  KillTimer(idle);
}

int32_t MMTimeEventCount() { return Service().Count; }

bool MMTimeTickRunning() {
  TTickService& s = Service();
  TCriticalSectionGuard guard(s.Lock);
  return s.TimerID != 0;
}
