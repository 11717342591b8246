#pragma once
// A component that owns a device and drives its chain; it spreads the life-cycle
// notifications to the components it drives.
#include "engine/DSPComponent.h"

class TMMCustomSoundComponent : public TMMDSPComponent {
 public:
  using TMMDSPComponent::TMMDSPComponent;

  // Another sound component lies upstream (found by Opened).
  bool HasSoundInput() const { return FHasSoundInput; }

  void Opened() override;
  void Closed() override;
  void Started() override;
  void Paused() override;
  void Restarted() override;
  void Stopped() override;
  void Reseting() override;

 private:
  using TNotification = void (TMMDSPComponent::*)();
  TMMDSPComponent* FindStart(bool NoteSoundInput);
  // Opening also hands every notified component this component's buffer size.
  void SpreadForward(TNotification Notify, bool Opening);
  void SpreadBackward(TNotification Notify);

  bool FHasSoundInput = false;
};

bool IsSoundComponent(const TMMDSPComponent* Component);
