#pragma once
// What the engine side feeds a display through, so that nothing below the display layer
// needs to know one.
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/WaveFormat.h"

class TMMDisplayFeed;

// Told when a display goes away, so that whoever holds a reference to it can let go first.
class TMMDisplayFeedWatcher {
 public:
  virtual void DisplayRemoved(TMMDisplayFeed* Display) = 0;

 protected:
  ~TMMDisplayFeedWatcher() = default;
};

class TMMDisplayFeed {
 public:
  TMMDisplayFeed() = default;
  virtual ~TMMDisplayFeed();
  TMMDisplayFeed(const TMMDisplayFeed&) = delete;
  TMMDisplayFeed& operator=(const TMMDisplayFeed&) = delete;

  // Bytes of PCM the display wants per refresh.
  virtual int32_t RefreshSize() const = 0;
  virtual void SetPCMFormat(const TWaveFormatEx* Format) = 0;
  // One slice of PCM in the format last set.
  virtual void RefreshPCMData(const void* Data, int32_t Bytes) = 0;
  virtual void ResetData() = 0;

  // A watcher registered n times must be removed n times.
  void AddFeedWatcher(TMMDisplayFeedWatcher* Watcher);
  void RemoveFeedWatcher(TMMDisplayFeedWatcher* Watcher);

 protected:
  // Derived destructors call this first, before their own parts go, so that a feeder still
  // holding the display stops using it while it is whole. Later calls do nothing.
  void NotifyFeedRemoval();

 private:
  std::mutex FWatchersLock;
  std::vector<TMMDisplayFeedWatcher*> FWatchers;
};
