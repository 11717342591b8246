/*
 * Spreads each life-cycle notification of a sound component through the plain components of the
 * chain section it drives. FindStart walks the input links upstream to the head of that section
 * and stops if it meets another sound component. Opened, Started, Paused, Restarted and Reseting
 * notify from that head downstream. Closed and Stopped first notify the next sound component
 * downstream and then this section. Every walk is capped by WalkLimit, so a cycle built through
 * raw port setters cannot loop forever.
 */
#include "engine/SoundComponent.h"

namespace {

// Links are kept free of cycles, but raw port setters are not checked: never walk forever.
size_t WalkLimit() { return DSPList().size() + 1; }

}  // namespace

bool IsSoundComponent(const TMMDSPComponent* Component) {
  return dynamic_cast<const TMMCustomSoundComponent*>(Component) != nullptr;
}

// Returns the furthest upstream component, or this component itself when a sound component lies
// upstream. For example, with inputs this←B←A and no sound component, head ends as A; if B is a
// sound component, the result is this, and with NoteSoundInput set FHasSoundInput becomes true.
TMMDSPComponent* TMMCustomSoundComponent::FindStart(bool NoteSoundInput) {
  TMMDSPComponent* head = this;
  size_t steps = 0;
  for (TMMDSPComponent* c = GetInput(); c != nullptr && steps < WalkLimit(); c = c->GetInput(), ++steps) {
    if (c != this && IsSoundComponent(c)) {
      if (NoteSoundInput) FHasSoundInput = true;
      return this;
    }
    head = c;
  }
  return head;
}

// Walks downstream from the start and skips this component. It stops right after notifying the
// first sound component it meets, which then runs its own override of the notification.
void TMMCustomSoundComponent::SpreadForward(TNotification Notify, bool Opening) {
  size_t steps = 0;
  for (TMMDSPComponent* c = FindStart(Opening); c != nullptr && steps < WalkLimit();
       c = c->GetOutput(), ++steps) {
    if (c == this) continue;
    // The size is handed over before the Opened call, so each component opens with the buffer size
    // of the component that drives it.
    if (Opening) c->SetBufferSize(GetBufferSize());
    (c->*Notify)();
    if (IsSoundComponent(c)) break;
  }
}

// The first loop notifies only the nearest downstream sound component. The second notifies this
// section from its head and stops before that sound component, so it is not notified twice.
void TMMCustomSoundComponent::SpreadBackward(TNotification Notify) {
  size_t steps = 0;
  for (TMMDSPComponent* c = GetOutput(); c != nullptr && steps < WalkLimit(); c = c->GetOutput(), ++steps) {
    if (c != this && IsSoundComponent(c)) {
      (c->*Notify)();
      break;
    }
  }
  steps = 0;
  for (TMMDSPComponent* c = FindStart(false); c != nullptr && steps < WalkLimit(); c = c->GetOutput(), ++steps) {
    if (c == this) continue;
    if (IsSoundComponent(c)) break;
    (c->*Notify)();
  }
}

void TMMCustomSoundComponent::Opened() {
  // Cleared before the walk so that a true value from an earlier open does not outlive a relinked
  // chain.
  FHasSoundInput = false;
  SpreadForward(&TMMDSPComponent::Opened, true);
  TMMDSPComponent::Opened();
}

void TMMCustomSoundComponent::Started() {
  SpreadForward(&TMMDSPComponent::Started, false);
  TMMDSPComponent::Started();
}

void TMMCustomSoundComponent::Paused() {
  SpreadForward(&TMMDSPComponent::Paused, false);
  TMMDSPComponent::Paused();
}

void TMMCustomSoundComponent::Restarted() {
  SpreadForward(&TMMDSPComponent::Restarted, false);
  TMMDSPComponent::Restarted();
}

void TMMCustomSoundComponent::Reseting() {
  SpreadForward(&TMMDSPComponent::Reseting, false);
  TMMDSPComponent::Reseting();
}

void TMMCustomSoundComponent::Closed() {
  SpreadBackward(&TMMDSPComponent::Closed);
  TMMDSPComponent::Closed();
}

void TMMCustomSoundComponent::Stopped() {
  SpreadBackward(&TMMDSPComponent::Stopped);
  TMMDSPComponent::Stopped();
}
