/*
 * Most properties forward to the owned TMMMpeg. The component itself keeps only the enabled
 * switch, its opened and started flags, the start frame and a copy of the decode callback. The
 * chain calls (Opened, Started, Stopped, Closed, BufferLoad) are the only members that use these
 * flags.
 */
#pragma once
// The chain source for MPEG audio files (and WAVE files carrying MPEG audio).
#include <memory>

#include "engine/DSPComponent.h"
#include "sources/MMMpeg.h"

class TMMMPEGFile : public TMMDSPComponent {
 public:
  // Raises EMMMpegError when the decoder library is missing.
  explicit TMMMPEGFile(TComponent* AOwner = nullptr);
  ~TMMMPEGFile() override;

  bool HasInputProperty() const override { return false; }

  // Fired after the component's wave format has been refreshed from the decoder.
  TNotifyEvent OnChange;

  // Calls made directly on the decoder bypass the component's opened and started flags.
  TMMMpeg& Mpeg() { return *FMpeg; }
  bool Enabled() const { return FEnabled; }
  // While disabled, BufferLoad delivers silence instead of ending the chain.
  void SetEnabled(bool Value) { FEnabled = Value; }
  std::string FileName() const { return FMpeg->FileName(); }
  // Clears the opened and started flags, so the next Opened opens the new file.
  void SetFileName(const std::string& Value);
  int32_t TrailingHeader() const { return FMpeg->TrailingHeader(); }
  void SetTrailingHeader(int32_t Value) { FMpeg->SetTrailingHeader(Value); }
  TChannelMode ChannelMode() const { return FMpeg->ChannelMode(); }
  // The decoder raises EMMMpegError while its file is open; otherwise the component's wave format
  // follows the new mode.
  void SetChannelMode(TChannelMode Value);
  bool Exactposition() const { return FMpeg->Exactposition(); }
  void SetExactposition(bool Value) { FMpeg->SetExactposition(Value); }

  // Read-only in effect: the setters exist for stored descriptions and change nothing.
  TMpegVersion Version() const { return FMpeg->Version(); }
  void SetVersion(TMpegVersion) {}
  int32_t Layer() const { return FMpeg->Layer(); }
  void SetLayer(int32_t) {}
  TSampleMode Mode() const { return FMpeg->Mode(); }
  void SetMode(TSampleMode) {}
  int32_t BitRate() const { return FMpeg->BitRate(); }
  void SetBitRate(int32_t) {}
  int32_t SampleRate() const { return FMpeg->SampleRate(); }
  void SetSampleRate(int32_t) {}
  int32_t PlayBackRate() const { return FMpeg->PlayBackRate(); }
  void SetPlayBackRate(int32_t) {}
  int32_t Frames() const { return FMpeg->Frames(); }
  void SetFrames(int32_t) {}
  int32_t Time() const { return FMpeg->Time(); }
  void SetTime(int32_t) {}

  int32_t Position() const { return FMpeg->Position(); }
  // Frame is a frame index; with the file open the decoder warms up from two frames earlier.
  void SetPosition(int32_t Frame) { FMpeg->SetPosition(Frame); }
  bool Empty() const { return FMpeg->Empty(); }
  bool Done() const { return FMpeg->Done(); }
  int32_t TimePerFrame() const { return FMpeg->TimePerFrame(); }
  int32_t BytesPerFrame() const { return FMpeg->BytesPerFrame(); }
  int32_t SamplesPerFrame() const { return FMpeg->SamplesPerFrame(); }
  TMpegFileInfo GetFileInfo() const { return FMpeg->GetFileInfo(); }
  void SetFileOffset(int32_t Start, int32_t Length) { FMpeg->SetFileOffset(Start, Length); }
  void ScanFile(bool Full, uint32_t Count, TMpegProgressCallback Progress) { FMpeg->ScanFile(Full, Count, Progress); }
  bool ReadID3Tag(TTAGInfo& Info) const { return FMpeg->ReadID3Tag(Info); }
  void SetDecodeCallback(TMpegDecodeCallback Callback, uintptr_t User);
  // OpenFile and CloseFile leave the component's flags unchanged; Opened opens only when its own
  // flag is clear.
  void OpenFile() { FMpeg->OpenFile(); }
  void CloseFile() { FMpeg->CloseFile(); }
  // Returns 0 while the decoder's file is not open.
  int32_t ReadDataBytes(void* Buffer, int32_t Bytes) { return FMpeg->ReadDataBytes(Buffer, Bytes); }

  void Opened() override;
  void Closed() override;
  void Started() override;
  void Stopped() override;
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

 private:
  void MpegChanged();
  // At the end of the data: wraps to the start when the header asks for another loop.
  bool LoopAtEnd(PMMWaveHdr Header);

  std::unique_ptr<TMMMpeg> FMpeg;
  // The frame the file stood at right after Opened opened it.
  int32_t FStartPos = 0;
  bool FEnabled = true;
  // Set by Opened, cleared by Closed and SetFileName; the file is opened only when this is clear.
  bool FFileOpened = false;
  // Set by Started on the first start after an open, cleared by Stopped and SetFileName.
  bool FFileStarted = false;
  // Kept with its user value alongside the copy handed to the decoder.
  TMpegDecodeCallback FDecodeCallback = nullptr;
  uintptr_t FDecodeUser = 0;
};
