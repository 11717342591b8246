#pragma once
// What the desktop's media controls may ask of the player: its commands, the state they show,
// and one notification that the state may have changed. The bus service knows the player only
// through this, so the player's inside can change without the service noticing.
#include <cstdint>
#include <functional>
#include <string>

enum class TRemoteStatus { Stopped, Playing, Paused };

struct TLoadedTrack {
  // Stays the same while the same item stays loaded; empty when nothing is loaded. Letters,
  // digits and '_' only.
  std::string Id;
  std::string FileName;  // the song's file; empty for a CD track
  std::string Caption;   // the name the player shows for it
  int64_t LengthMs = 0;  // 0 when unknown
  bool Seekable = false;
};

class IMediaPlayerControl {
 public:
  virtual ~IMediaPlayerControl() = default;
  // Commands. Each does what the player's own control for it does; one that does not apply in
  // the present state does nothing.
  virtual void Play() = 0;    // resumes when paused; starts the list when stopped
  virtual void Pause() = 0;   // only while playing
  virtual void Stop() = 0;
  virtual void Next() = 0;
  virtual void Previous() = 0;
  virtual void SeekTo(int64_t Ms) = 0;
  virtual void SetVolume(double Level) = 0;  // 0 silent .. 1 the volume control's top
  // Whether the player takes files of this one's kind.
  virtual bool CanOpen(const std::string& FileName) const = 0;
  // Adds the file to the list, and plays it when nothing plays.
  virtual void Open(const std::string& FileName) = 0;
  virtual void Raise() = 0;
  virtual void Quit() = 0;
  // State.
  virtual TRemoteStatus Status() const = 0;
  virtual TLoadedTrack Track() const = 0;
  virtual int64_t PositionMs() const = 0;
  virtual double Volume() const = 0;
  virtual bool HasItems() const = 0;
  // Called on the main thread whenever the state may have changed (also when it has not).
  std::function<void()> OnChanged;
};
