/*
 * Open, close, start and stop ignore a call that would not change the open or started state, pass
 * the rest to the base class, then raise the matching event. Pause and restart always pass on and
 * raise.
 */
#include "engine/DSPInterface.h"

namespace {
// An unassigned event is skipped.
void Raise(const TNotifyEvent& Event, TComponent* Sender) {
  if (Event) Event(Sender);
}
}  // namespace

void TMMDSPInterface::Opened() {
  if (IsOpen()) return;
  TMMDSPComponent::Opened();
  Raise(OnOpen, this);
}

void TMMDSPInterface::Closed() {
  if (!IsOpen()) return;
  TMMDSPComponent::Closed();
  Raise(OnClose, this);
}

void TMMDSPInterface::Started() {
  if (!IsOpen() || IsStarted()) return;
  TMMDSPComponent::Started();
  Raise(OnStart, this);
}

void TMMDSPInterface::Paused() {
  TMMDSPComponent::Paused();
  Raise(OnPause, this);
}

void TMMDSPInterface::Restarted() {
  TMMDSPComponent::Restarted();
  Raise(OnRestart, this);
}

void TMMDSPInterface::Stopped() {
  if (!IsStarted()) return;
  TMMDSPComponent::Stopped();
  Raise(OnStop, this);
}
