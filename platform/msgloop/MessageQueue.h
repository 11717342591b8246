#pragma once
// The main thread's message queue and the hidden message windows that receive from it.
//
// Components talk to the main thread the way they would through window messages: a worker
// posts a message to a component's hidden window and the main thread handles it when it pumps.
// The Qt application installs a wake-up hook so its event loop pumps whenever something is
// queued; tests pump by hand.
#include <cstdint>
#include <functional>

using HWND = uint64_t;  // 0 is no window

struct TMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

using TWindowProc = std::function<void(TMessage&)>;

// A window that only receives messages. Messages still queued for it when it is destroyed
// are dropped; a message sent to it from another thread returns 0 instead of hanging.
class THiddenWindow {
 public:
  explicit THiddenWindow(TWindowProc WndProc);
  ~THiddenWindow();
  THiddenWindow(const THiddenWindow&) = delete;
  THiddenWindow& operator=(const THiddenWindow&) = delete;

  HWND Handle() const { return FHandle; }

 private:
  HWND FHandle;
};

// False when the window does not exist (any more).
bool PostMessage(HWND Window, uint32_t Msg, uintptr_t WParam = 0, intptr_t LParam = 0);
// On the main thread the window procedure runs at once; elsewhere the caller waits until the
// main thread has handled the message.
intptr_t SendMessage(HWND Window, uint32_t Msg, uintptr_t WParam = 0, intptr_t LParam = 0);
// Drops the queued messages of one window whose number lies in First..Last.
void RemovePendingMessages(HWND Window, uint32_t First, uint32_t Last);
// Number of queued messages for one window in First..Last.
int CountPendingMessages(HWND Window, uint32_t First, uint32_t Last);

// Runs a task on the main thread and waits for it (directly when already there).
void RunOnMainThread(const std::function<void()>& Task);
// Queues a task for the main thread and returns at once.
void PostToMainThread(std::function<void()> Task);

// Main thread: handles everything queued now; returns how many messages were handled.
int PumpMessages();
// Main thread: handles only the queued messages and tasks whose sender waits for them (sent
// messages, RunOnMainThread). A main thread that waits for a worker serves these meanwhile: the
// worker may be blocked on one of them, and nothing else runs re-entrantly inside the wait.
int PumpWaitingCalls();
// Main thread: waits at most TimeoutMs for something to be queued, then pumps.
int WaitAndPumpMessages(int TimeoutMs);
// Main thread: pumps until Done() answers true or TimeoutMs passes; true when done.
bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs);

// Called from any thread after something was queued (the Qt loop installs its own).
void SetWakeupHook(std::function<void()> Hook);

bool IsMainThread();
// The calling thread becomes the main thread (the process's first thread is by default).
void SetMainThread();
