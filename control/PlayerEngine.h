#pragma once
// The player's audio chain as the playback controller drives it. The real one is TPlayerChain
// (app/PlayerChain.h); tests answer it with a scripted double, so the controller runs without a
// device or a window.
#include <cstdint>
#include <functional>
#include <string>

class TMMVolume;
class TMMEqualizer;
class TMMDisplayFeed;

struct TCDTrackInfo {
  uint32_t Start = 0;   // packed MSF
  uint32_t Length = 0;  // packed MSF
  bool Audio = true;
};

// The chain: audio file or CD reader → equalizer → volume → output.
class IPlayerEngine {
 public:
  virtual ~IPlayerEngine() = default;
  // Output.
  virtual bool Playing() const = 0;
  virtual bool Paused() const = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  virtual void Pause() = 0;
  virtual void Restart() = 0;
  // Milliseconds played.
  virtual int32_t OutputPosition() = 0;
  virtual void SetBuffers(int32_t Size, int32_t Count) = 0;
  // Raised on the main thread only, never on a worker. A call that fails raises OnError before
  // it returns; a failure met while playing is raised later, from the main loop, unless the
  // output was stopped, closed or started again meanwhile. No exception leaves these calls
  // except SetFileName's.
  std::function<void()> OnStart, OnStop, OnError;
  // Why the last error was raised, when known.
  virtual std::string ErrorText() const { return ""; }
  // Audio file. Setting a name that cannot be opened raises EMMError and leaves no name.
  virtual std::string FileName() const = 0;
  virtual void SetFileName(const std::string& Name) = 0;
  virtual int32_t FilePosition() = 0;  // milliseconds, -1 when there is none
  virtual void SetFilePosition(int32_t Ms) = 0;
  virtual int32_t PlayLength() = 0;    // milliseconds
  // Which source feeds the equalizer.
  virtual void UseFileChain() = 0;
  virtual void UseCDChain() = 0;
  // CD reader.
  virtual std::string DriveLetter() const = 0;
  virtual int DeviceID() const = 0;
  virtual void SetDeviceID(int Value) = 0;
  virtual bool ReadTOC() = 0;
  virtual bool TrackInfo(int Index, TCDTrackInfo& Info) const = 0;
  virtual void SetCopyParams(uint32_t StartMSF, uint32_t LengthMSF) = 0;
  virtual void CloseDevice() = 0;
  // Sound controls.
  virtual TMMVolume& TrackVolume() = 0;
  virtual TMMEqualizer& EQ() = 0;
  // The display the output's connector feeds; nullptr unlinks it.
  virtual void SetSpectrum(TMMDisplayFeed* Display) {}
};
