#include "engine/MMTimeEvents.h"

#include <atomic>
#include <mutex>

#include "engine/ValueHelpers.h"
#include "platform/mmtimer/MMTimer.h"
#include "platform/sync/Sync.h"

namespace {

struct TTickService {
  // Creating and killing records is serialised apart from the list lock, so the tick thread
  // can be joined without holding the lock it needs.
  std::mutex Admin;
  TCriticalSection Lock;
  std::atomic<uint32_t> TimerID{0};
  TMMTimeEvent* Head = nullptr;
  std::atomic<int32_t> Count{0};
  std::atomic<int32_t> Reentry{0};

  ~TTickService() {
    // Program end: a tick still running is stopped.
    if (TimerID != 0) {
      timeKillEvent(TimerID);
      timeEndPeriod(kMMTimeTick);
    }
  }

  bool Contains(TMMTimeEvent* Record) {
    for (TMMTimeEvent* r = Head; r != nullptr; r = r->Next)
      if (r == Record) return true;
    return false;
  }
};

TTickService& Service() {
  static TTickService service;
  return service;
}

void Tick(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
  TTickService& s = Service();
  if (++s.Reentry == 1) {
    TCriticalSectionGuard guard(s.Lock);
    for (TMMTimeEvent* r = s.Head; r != nullptr; r = r->Next) {
      if (r->Suspended != 0) continue;
      r->Elapsed += kMMTimeTick;
      if (r->Elapsed >= r->Interval) {
        r->Callback(r, r->User);
        r->Elapsed = 0;
      }
    }
  }
  --s.Reentry;
}

// Runs Change on a record that is in the list, under the lock.
template <typename TChange>
void WithRecord(TMMTimeEvent* Record, TChange Change) {
  TTickService& s = Service();
  if (Record == nullptr || s.Count == 0) return;
  TCriticalSectionGuard guard(s.Lock);
  if (s.Contains(Record)) Change(*Record);
}

}  // namespace

TMMTimeEvent* MMTimeSetEvent(int32_t Interval, bool Suspended, TMMTimeCallback Callback, void* User) {
  TTickService& s = Service();
  std::lock_guard<std::mutex> admin(s.Admin);
  if (++s.Count == 1) {
    timeBeginPeriod(kMMTimeTick);
    s.TimerID = timeSetEvent(kMMTimeTick, 0, &Tick, 0, TIME_PERIODIC);
    if (s.TimerID == 0) {
      timeEndPeriod(kMMTimeTick);
      s.Count = 0;
      return nullptr;
    }
  }
  auto* record = new TMMTimeEvent{Max(Interval, kMMTimeTick), User, Callback, Suspended ? 1 : 0, 0, nullptr};
  TCriticalSectionGuard guard(s.Lock);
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
  {
    TCriticalSectionGuard guard(s.Lock);
    TMMTimeEvent** link = &s.Head;
    while (*link != nullptr && *link != Record) link = &(*link)->Next;
    if (*link == nullptr) return;  // not one of ours
    *link = Record->Next;
    delete Record;
  }
  if (--s.Count > 0) return;
  timeKillEvent(s.TimerID);
  s.TimerID = 0;
  timeEndPeriod(kMMTimeTick);
  TCriticalSectionGuard guard(s.Lock);
  s.Head = nullptr;
}

int32_t MMTimeEventCount() { return Service().Count; }
