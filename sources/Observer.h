/*
 * Observers are held as raw pointers, not owned, so each must be removed before it is destroyed.
 * Adding a null pointer or one already present does nothing.
 */
#pragma once
// Change notification: an observable calls every registered observer after a change.
#include <algorithm>
#include <functional>
#include <vector>

class TMMObserver {
 public:
  std::function<void(void* Sender)> OnNotify;
};

class TMMObservable {
 public:
  void AddObserver(TMMObserver* Observer) {
    if (Observer != nullptr && std::find(FObservers.begin(), FObservers.end(), Observer) == FObservers.end())
      FObservers.push_back(Observer);
  }
  void RemoveObserver(TMMObserver* Observer) {
    FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), Observer), FObservers.end());
  }
  // Observers may remove themselves while being notified.
  void NotifyObservers(void* Sender) {
    // The loop runs over a copy, so observers added during notification are not called in this
    // round.
    const std::vector<TMMObserver*> snapshot = FObservers;
    for (TMMObserver* observer : snapshot) {
      // Skips any observer that an earlier callback in this round removed.
      if (std::find(FObservers.begin(), FObservers.end(), observer) == FObservers.end()) continue;
      if (observer->OnNotify) observer->OnNotify(Sender);
    }
  }

 private:
  std::vector<TMMObserver*> FObservers;
};
