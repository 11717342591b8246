#pragma once
// The wave output's worker thread: it takes the device's done messages from its own queue and
// refills the buffers, so the chain is pulled away from the main thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "engine/DSPThread.h"
#include "platform/msgloop/MessageQueue.h"

// The thread's message queue with its terminate event (auto-reset) and flush event (manual
// reset). Shared with the thread, so it outlives a component that gave up waiting for it.
class TWaveOutMailbox {
 public:
  enum TWake { wkTerminate, wkFlush, wkMessage };

  void Post(const TMessage& Message);
  void SetTerminate();
  void SetFlush();
  void ResetFlush();
  bool FlushSet();
  // Drops the queued messages numbered Msg.
  void RemoveAll(uint32_t Msg);
  // Takes the next message if there is one; otherwise waits for one of the three.
  TWake Wait(TMessage& Message);

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TMessage> FQueue;
  bool FTerminate = false;
  bool FFlush = false;
};

class TMMWaveOut;

class TMMWaveOutThread : public TMMDSPThread {
 public:
  TMMWaveOutThread(TMMWaveOut* Owner, std::shared_ptr<TWaveOutMailbox> Mailbox, std::shared_ptr<TEvent> ReadyEvent);

 protected:
  void Execute() override;

 private:
  TMMWaveOut* FWaveOut;
  std::shared_ptr<TWaveOutMailbox> FMailbox;
  std::shared_ptr<TEvent> FReadyEvent;
};
