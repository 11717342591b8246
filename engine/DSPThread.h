#pragma once
// Worker threads started by chain components, and running code on the main thread from them.
#include <functional>
#include <vector>

#include "platform/sync/Sync.h"

class TMMDSPComponent;

class TMMDSPThread : public TThread {
 public:
  explicit TMMDSPThread(TMMDSPComponent* Owner);
  ~TMMDSPThread() override;

  TMMDSPComponent* Owner() const { return FOwner; }

 private:
  TMMDSPComponent* FOwner;
};

// Every live TMMDSPThread (a snapshot).
std::vector<TMMDSPThread*> ThreadList();

// Runs Method on the main thread and waits for it when called from a registered worker
// thread; anywhere else it runs Method directly.
void GlobalSynchronize(const std::function<void()>& Method);
