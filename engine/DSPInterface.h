#pragma once
// A pass-through chain component that raises an event for each notification.
#include "engine/DSPComponent.h"

class TMMDSPInterface : public TMMDSPComponent {
 public:
  using TMMDSPComponent::TMMDSPComponent;

  TNotifyEvent OnOpen;
  TNotifyEvent OnStart;
  TNotifyEvent OnPause;
  TNotifyEvent OnRestart;
  TNotifyEvent OnStop;
  TNotifyEvent OnClose;

  void Opened() override;
  void Closed() override;
  void Started() override;
  void Paused() override;
  void Restarted() override;
  void Stopped() override;
};
