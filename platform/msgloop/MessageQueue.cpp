/*
 * Runs one process-wide queue of entries, each either a message for a registered window or a task,
 * which any thread fills and the main thread drains through the pump functions. An entry whose
 * sender blocks carries a TWaiter, and each path that takes an entry out of the queue (Dispatch,
 * Unregister, RemoveIf) finishes that waiter, so no sender is left waiting. FLock guards the
 * queue, the window table and the wake-up hook; waiters are finished, hooks called and dropped
 * entries destroyed only after it is released.
 */
#include "platform/msgloop/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Completion of a message or task that a caller waits for.
struct TWaiter {
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  intptr_t Result = 0;

  void Finish(intptr_t Value) {
    std::lock_guard<std::mutex> guard(Lock);
    Result = Value;
    Finished = true;
    Done.notify_all();
  }
  intptr_t Wait() {
    std::unique_lock<std::mutex> guard(Lock);
    Done.wait(guard, [this] { return Finished; });
    return Result;
  }
};

struct TEntry {
  HWND Window = 0;  // 0: a task
  TMessage Message;
  std::function<void()> Task;
  std::shared_ptr<TWaiter> Waiter;
};

class TMainQueue {
 public:
  static TMainQueue& Instance() {
    static TMainQueue queue;
    return queue;
  }

  HWND Register(TWindowProc Proc) {
    std::lock_guard<std::mutex> guard(FLock);
    // Handles count up from 1 and are not handed out again, so 0 never names a window.
    const HWND handle = ++FLastHandle;
    FWindows[handle] = std::make_shared<TWindowProc>(std::move(Proc));
    return handle;
  }

  void Unregister(HWND Window) {
    std::deque<TEntry> dropped;
    {
      std::lock_guard<std::mutex> guard(FLock);
      // The table entry and its queued messages go under one lock, so no message for the window
      // can slip in between.
      FWindows.erase(Window);
      for (auto it = FQueue.begin(); it != FQueue.end();) {
        if (it->Window == Window) {
          dropped.push_back(std::move(*it));
          it = FQueue.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Senders blocked in SendMessage on these messages get 0.
    for (TEntry& entry : dropped)
      if (entry.Waiter) entry.Waiter->Finish(0);
  }

  std::shared_ptr<TWindowProc> Find(HWND Window) {
    std::lock_guard<std::mutex> guard(FLock);
    const auto it = FWindows.find(Window);
    // The shared_ptr keeps the procedure alive while it runs, even if the window is unregistered
    // meanwhile.
    return it == FWindows.end() ? nullptr : it->second;
  }

  bool Enqueue(TEntry Entry) {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> guard(FLock);
      // Messages to unknown windows are refused; tasks (Window 0) are always queued.
      if (Entry.Window != 0 && FWindows.count(Entry.Window) == 0) return false;
      FQueue.push_back(std::move(Entry));
      hook = FWakeupHook;
    }
    // Waking WaitForEntry and calling the hook happen outside FLock, so the hook may itself queue
    // or pump.
    FArrived.notify_all();
    if (hook) hook();
    return true;
  }

  template <typename Pred>
  int RemoveIf(Pred Matches) {
    std::deque<TEntry> dropped;
    {
      std::lock_guard<std::mutex> guard(FLock);
      for (auto it = FQueue.begin(); it != FQueue.end();) {
        if (Matches(*it)) {
          dropped.push_back(std::move(*it));
          it = FQueue.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Senders waiting on removed entries get 0, as in Unregister; the count of removed entries is
    // returned.
    for (TEntry& entry : dropped)
      if (entry.Waiter) entry.Waiter->Finish(0);
    return static_cast<int>(dropped.size());
  }

  template <typename Pred>
  int CountIf(Pred Matches) {
    std::lock_guard<std::mutex> guard(FLock);
    int count = 0;
    for (const TEntry& entry : FQueue)
      if (Matches(entry)) ++count;
    return count;
  }

  bool TakeFirstWaitedFor(TEntry& Entry) {
    std::lock_guard<std::mutex> guard(FLock);
    // Takes the first entry with a waiter, wherever it is; posted entries before it stay queued in
    // their order.
    const auto it = std::find_if(FQueue.begin(), FQueue.end(), [](const TEntry& e) { return e.Waiter != nullptr; });
    if (it == FQueue.end()) return false;
    Entry = std::move(*it);
    FQueue.erase(it);
    return true;
  }

  bool TakeOne(TEntry& Entry) {
    std::lock_guard<std::mutex> guard(FLock);
    if (FQueue.empty()) return false;
    Entry = std::move(FQueue.front());
    FQueue.pop_front();
    return true;
  }

  void WaitForEntry(int TimeoutMs) {
    std::unique_lock<std::mutex> guard(FLock);
    // Returns at once when the queue already holds something, otherwise on arrival or timeout.
    FArrived.wait_for(guard, std::chrono::milliseconds(TimeoutMs), [this] { return !FQueue.empty(); });
  }

  void SetWakeupHook(std::function<void()> Hook) {
    std::lock_guard<std::mutex> guard(FLock);
    FWakeupHook = std::move(Hook);
  }

  std::atomic<std::thread::id> MainThread{std::this_thread::get_id()};

 private:
  std::mutex FLock;
  std::condition_variable FArrived;
  std::deque<TEntry> FQueue;
  std::map<HWND, std::shared_ptr<TWindowProc>> FWindows;
  std::function<void()> FWakeupHook;
  HWND FLastHandle = 0;
};

// Created during static initialisation, which runs on the process's first thread.
[[maybe_unused]] TMainQueue& gInitOnMainThread = TMainQueue::Instance();

void Dispatch(TEntry& Entry) {
  intptr_t result = 0;
  // A task has Window 0; for a window that is gone by now the message is skipped and its result
  // stays 0.
  if (Entry.Window == 0) {
    if (Entry.Task) Entry.Task();
  } else if (auto proc = TMainQueue::Instance().Find(Entry.Window)) {
    (*proc)(Entry.Message);
    result = Entry.Message.Result;
  }
  // The waiter is finished in every case, so a sender never waits on a task or window that did
  // nothing.
  if (Entry.Waiter) Entry.Waiter->Finish(result);
}

bool InRangeOf(const TEntry& Entry, HWND Window, uint32_t First, uint32_t Last) {
  return Entry.Window == Window && Entry.Message.Msg >= First && Entry.Message.Msg <= Last;
}

}  // namespace

THiddenWindow::THiddenWindow(TWindowProc WndProc) : FHandle(TMainQueue::Instance().Register(std::move(WndProc))) {}

THiddenWindow::~THiddenWindow() { TMainQueue::Instance().Unregister(FHandle); }

bool PostMessage(HWND Window, uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
  TEntry entry;
  entry.Window = Window;
  entry.Message = TMessage{Msg, WParam, LParam, 0};
  return Window != 0 && TMainQueue::Instance().Enqueue(std::move(entry));
}

intptr_t SendMessage(HWND Window, uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
  TMessage message{Msg, WParam, LParam, 0};
  if (IsMainThread()) {
    // The procedure is called directly here, ahead of anything still queued; an unknown window
    // answers 0.
    if (auto proc = TMainQueue::Instance().Find(Window)) (*proc)(message);
    return message.Result;
  }
  TEntry entry;
  entry.Window = Window;
  entry.Message = message;
  entry.Waiter = std::make_shared<TWaiter>();
  auto waiter = entry.Waiter;
  // Refused because the window does not exist: 0 without waiting.
  if (!TMainQueue::Instance().Enqueue(std::move(entry))) return 0;
  // Blocks until the main thread dispatches the entry or drops it through Unregister or
  // RemovePendingMessages.
  return waiter->Wait();
}

void RemovePendingMessages(HWND Window, uint32_t First, uint32_t Last) {
  TMainQueue::Instance().RemoveIf([&](const TEntry& e) { return InRangeOf(e, Window, First, Last); });
}

int CountPendingMessages(HWND Window, uint32_t First, uint32_t Last) {
  return TMainQueue::Instance().CountIf([&](const TEntry& e) { return InRangeOf(e, Window, First, Last); });
}

void RunOnMainThread(const std::function<void()>& Task) {
  if (IsMainThread()) {
    Task();
    return;
  }
  TEntry entry;
  entry.Task = Task;
  entry.Waiter = std::make_shared<TWaiter>();
  auto waiter = entry.Waiter;
  // Tasks are never refused, so the result of Enqueue is not checked.
  TMainQueue::Instance().Enqueue(std::move(entry));
  waiter->Wait();
}

void PostToMainThread(std::function<void()> Task) {
  TEntry entry;
  entry.Task = std::move(Task);
  TMainQueue::Instance().Enqueue(std::move(entry));
}

int PumpMessages() {
  // Only what is queued now: a handler that posts again is served on the next pump.
  int pending = TMainQueue::Instance().CountIf([](const TEntry&) { return true; });
  int handled = 0;
  TEntry entry;
  // Stops early when entries were removed meanwhile; tasks count toward handled too.
  while (pending-- > 0 && TMainQueue::Instance().TakeOne(entry)) {
    Dispatch(entry);
    // Releases the handled entry's task and waiter before the next one is taken.
    entry = TEntry();
    ++handled;
  }
  return handled;
}

int PumpWaitingCalls() {
  int handled = 0;
  TEntry entry;
  // Posted entries are left queued for a later PumpMessages.
  while (TMainQueue::Instance().TakeFirstWaitedFor(entry)) {
    Dispatch(entry);
    entry = TEntry();
    ++handled;
  }
  return handled;
}

int WaitAndPumpMessages(int TimeoutMs) {
  TMainQueue::Instance().WaitForEntry(TimeoutMs);
  return PumpMessages();
}

bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Done is checked before the deadline, so a Done that is already true succeeds even with
    // TimeoutMs 0.
    if (left.count() <= 0) return false;
    // Slices of at most 10 ms make Done be rechecked even when nothing arrives: TimeoutMs 25 gives
    // waits of about 10, 10 and 5.
    WaitAndPumpMessages(static_cast<int>(std::min<int64_t>(left.count(), 10)));
  }
  return true;
}

void SetWakeupHook(std::function<void()> Hook) { TMainQueue::Instance().SetWakeupHook(std::move(Hook)); }

bool IsMainThread() { return std::this_thread::get_id() == TMainQueue::Instance().MainThread; }

void SetMainThread() { TMainQueue::Instance().MainThread = std::this_thread::get_id(); }
