#pragma once
// The player's audio chain with the settings it is stored with:
//   file:  audio file → PCM converter → equalizer → volume → output
//   CD:    CD reader → ring buffer → equalizer → volume → output
// It is the window's one way to the engine: called on the main thread only, it raises its events
// there, and every failure of the components behind it comes out as OnError with its text.
#include <functional>
#include <memory>

#include "app/PlayerPeers.h"

struct TCueTrackRange;

struct TMessage;

class TPlayerChain : public IPlayerEngine {
 public:
  TPlayerChain();
  ~TPlayerChain() override;

  bool Playing() const override;
  bool Paused() const override;
  void Start() override;
  void Stop() override;
  void Close() override;
  void Pause() override;
  void Restart() override;
  int32_t OutputPosition() override;
  void SetBuffers(int32_t Size, int32_t Count) override;
  std::string FileName() const override;
  void SetFileName(const std::string& Name) override;
  int32_t FilePosition() override;
  void SetFilePosition(int32_t Ms) override;
  int32_t PlayLength() override;
  void UseFileChain() override;
  void UseCDChain() override;
  std::string DriveLetter() const override;
  int DeviceID() const override;
  void SetDeviceID(int Value) override;
  bool ReadTOC() override;
  bool TrackInfo(int Index, TCDTrackInfo& Info) const override;
  void SetCopyParams(uint32_t StartMSF, uint32_t LengthMSF) override;
  void CloseDevice() override;
  TMMVolume& TrackVolume() override;
  TMMEqualizer& EQ() override;
  void SetSpectrum(TMMDisplayFeed* Display) override;

  // Which component feeds the equalizer now (for checking the wiring).
  bool EqualizerFedByConverter() const;
  bool EqualizerFedByRingBuffer() const;
  std::string ErrorText() const override;

 private:
  class TCallScope;
  void PlayStretch(const TCueTrackRange& Stretch);
  int32_t SongStartMs() const;
  void Reported(const std::function<void()>& Call);
  void OutputFailed();
  void Report(const std::string& Why);
  void NextRun();
  void WindowProc(TMessage& Message);
  struct TParts;
  std::unique_ptr<TParts> F;
};
