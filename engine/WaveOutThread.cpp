/*
 * A mutex-guarded message queue with terminate and flush flags feeds the wave output's worker
 * loop. Execute blocks in Wait and acts on whichever wake it gets. A flush drops the queued done
 * messages and then clears the flag. A message goes to the owner's ThreadMessage, and a false
 * result ends the loop. The shared ready event is set once when the thread starts and again when
 * it ends.
 */
#include "engine/WaveOutThread.h"

#include <algorithm>

#include "engine/MMWaveOut.h"
#include "platform/waveout/WaveOut.h"

void TWaveOutMailbox::Post(const TMessage& Message) {
  std::lock_guard<std::mutex> guard(FLock);
  FQueue.push_back(Message);
  FChanged.notify_all();
}

void TWaveOutMailbox::SetTerminate() {
  std::lock_guard<std::mutex> guard(FLock);
  FTerminate = true;
  FChanged.notify_all();
}

void TWaveOutMailbox::SetFlush() {
  std::lock_guard<std::mutex> guard(FLock);
  FFlush = true;
  FChanged.notify_all();
}

void TWaveOutMailbox::ResetFlush() {
  std::lock_guard<std::mutex> guard(FLock);
  FFlush = false;
  FChanged.notify_all();
}

bool TWaveOutMailbox::FlushSet() {
  std::lock_guard<std::mutex> guard(FLock);
  return FFlush;
}

void TWaveOutMailbox::RemoveAll(uint32_t Msg) {
  std::lock_guard<std::mutex> guard(FLock);
  FQueue.erase(std::remove_if(FQueue.begin(), FQueue.end(), [Msg](const TMessage& m) { return m.Msg == Msg; }),
               FQueue.end());
}

TWaveOutMailbox::TWake TWaveOutMailbox::Wait(TMessage& Message) {
  std::unique_lock<std::mutex> guard(FLock);
  // Waiting events are served before queued messages: a flush must drop what is queued.
  FChanged.wait(guard, [this] { return FTerminate || FFlush || !FQueue.empty(); });
  if (FTerminate) {
    FTerminate = false;
    return wkTerminate;
  }
  // Flush is not cleared here: while it stays set, Wait returns wkFlush at once without taking any
  // message, until ResetFlush runs.
  if (FFlush) return wkFlush;
  Message = FQueue.front();
  FQueue.pop_front();
  return wkMessage;
}

TMMWaveOutThread::TMMWaveOutThread(TMMWaveOut* Owner, std::shared_ptr<TWaveOutMailbox> Mailbox,
                                   std::shared_ptr<TEvent> ReadyEvent)
    : TMMDSPThread(Owner), FWaveOut(Owner), FMailbox(std::move(Mailbox)), FReadyEvent(std::move(ReadyEvent)) {}

void TMMWaveOutThread::Execute() {
  SetPriority(WAVEOUT_PRIORITY);
  // Set after the priority change, so the starter knows the thread is running at its working
  // priority.
  FReadyEvent->SetEvent();
  bool failed = false;
  while (!Terminated() && !failed) {
    TMessage message;
    switch (FMailbox->Wait(message)) {
      case TWaveOutMailbox::wkTerminate:
        Terminate();
        break;
      case TWaveOutMailbox::wkFlush:
        // Only done messages are dropped; any other queued message survives the flush and is
        // handled after ResetFlush.
        FMailbox->RemoveAll(WOM_DONE);
        FMailbox->ResetFlush();
        break;
      case TWaveOutMailbox::wkMessage:
        // A false result ends the loop without calling Terminate, and control falls through to the
        // final SetEvent.
        failed = !FWaveOut->ThreadMessage(message);
        break;
    }
  }
  // Also after a failure: the component's close waits for this before it lets go of the thread.
  FReadyEvent->SetEvent();
}
