#pragma once
// The chain component around one wave: without an Input it is a source that fills the
// buffers the chain pulls from it; with an Input it records what flows through it.
#include <cstdint>
#include <memory>

#include "engine/DSPComponent.h"
#include "sources/Wave.h"

class TMMCustomWaveFile : public TMMDSPComponent {
 public:
  explicit TMMCustomWaveFile(TComponent* AOwner = nullptr);
  ~TMMCustomWaveFile() override;

  TMMWave* Wave() const { return FWave.get(); }
  // Copies from the other wave.
  void SetWave(const TMMWave* Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  uint8_t SilenceByte() const { return FSilence; }

  TNotifyEvent OnOpen;
  TNotifyEvent OnClose;
  TNotifyEvent OnChange;
  TNotifyEvent OnChanged;
  TNotifyEvent OnLooping;

  void SetPWaveFormat(PWaveFormatEx Format) override;
  void Opened() override;
  void Closed() override;
  void Started() override;
  void Stopped() override;
  void BufferReady(PWaveHdr lpWaveHdr) override;
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

 protected:
  TMMCustomWaveFile(TComponent* AOwner, bool MemoryWave);
  virtual void DoChanged();
  virtual void DoOpen();
  virtual void DoClose();

 private:
  bool Recording() const { return FInput != nullptr; }
  void LoadFromWave(PWaveHdr lpWaveHdr, bool& MoreBuffers);
  void Loop(PMMWaveHdr Header, bool& MoreBuffers);
  // Appends the buffer's bytes to the recording; a failure closes the component.
  void Record(PWaveHdr lpWaveHdr);

  std::unique_ptr<TMMWave> FWave;
  int32_t FStartPosition = 0;
  uint8_t FSilence = 0;
  bool FEnabled = true;
  bool FOpened = false;
  bool FStartedOnce = false;
  bool FRecorded = false;
  TMMObserver FObserver;
};

class TMMWaveFile : public TMMCustomWaveFile {
 public:
  using TMMCustomWaveFile::TMMCustomWaveFile;
};
