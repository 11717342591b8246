/*
 * Keeps a locked list of watchers and tells each distinct one, once, when the display is
 * destroyed.
 */
#include "engine/DisplayFeed.h"

#include <algorithm>

// After a derived destructor has already notified, the list is empty and this call does nothing.
TMMDisplayFeed::~TMMDisplayFeed() { NotifyFeedRemoval(); }

void TMMDisplayFeed::AddFeedWatcher(TMMDisplayFeedWatcher* Watcher) {
  std::lock_guard<std::mutex> guard(FWatchersLock);
  FWatchers.push_back(Watcher);
}

void TMMDisplayFeed::RemoveFeedWatcher(TMMDisplayFeedWatcher* Watcher) {
  std::lock_guard<std::mutex> guard(FWatchersLock);
  const auto it = std::find(FWatchers.begin(), FWatchers.end(), Watcher);
  if (it != FWatchers.end()) FWatchers.erase(it);
}

void TMMDisplayFeed::NotifyFeedRemoval() {
  std::vector<TMMDisplayFeedWatcher*> watchers;
  {
    std::lock_guard<std::mutex> guard(FWatchersLock);
    // Swapping empties the list and lets DisplayRemoved run without the lock held, so a watcher
    // may call RemoveFeedWatcher from it.
    watchers.swap(FWatchers);
  }
  // A watcher holding the display in several places is told once.
  std::sort(watchers.begin(), watchers.end());
  watchers.erase(std::unique(watchers.begin(), watchers.end()), watchers.end());
  for (TMMDisplayFeedWatcher* watcher : watchers) watcher->DisplayRemoved(this);
}
