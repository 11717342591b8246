#pragma once
// What the engine asks of a display it feeds with PCM slices. Displays live above the engine,
// so the engine sees them only through this interface and never includes a display.
#include <cstdint>
#include <mutex>
#include <vector>

// A PCM format record: the wave format fields without the trailing extra-size field.
#pragma pack(push, 1)
struct TPCMWaveFormat {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(TPCMWaveFormat) == 16, "TPCMWaveFormat keeps the PCMWAVEFORMAT layout");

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

  // Bytes of PCM data one refresh consumes.
  virtual int32_t RefreshSize() const = 0;
  virtual void SetPCMWaveFormat(const TPCMWaveFormat& Format) = 0;
  // Buffer holds RefreshSize() bytes in the format last given.
  virtual void RefreshPCMData(const void* Buffer) = 0;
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
