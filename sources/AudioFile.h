#pragma once
// The single file source of the player's chain: it decides from a file's content whether the
// MPEG reader, the wave reader or the codec reader (every other format) takes it, decodes through a fixed internal chain (reader ->
// ADPCM stage -> PCM converter -> this component), and keeps the play position, play length
// and gain envelope (a short rise at every start, a fall at the end of the play length).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/DSPComponent.h"
#include "sources/ADPCMConverter.h"
#include "sources/CodecFile.h"
#include "sources/FadeList.h"
#include "sources/MMMPEGFile.h"
#include "sources/PCMConverter.h"
#include "sources/WaveFile.h"

enum TMMAudioFileType : uint8_t { ftWave, ftMpeg, ftCodec };

extern const char* const kNotAValidAudiofile;

class TMMBaseAudioFile : public TMMDSPComponent {
 public:
  using TMMDSPComponent::TMMDSPComponent;
  virtual void SetFileName(const std::string& Name) = 0;
  virtual std::string GetFileName() const = 0;
};

class TMMCustomAudioFile : public TMMBaseAudioFile {
 public:
  explicit TMMCustomAudioFile(TComponent* AOwner = nullptr);
  ~TMMCustomAudioFile() override;

  bool HasInputProperty() const override { return false; }

  TNotifyEvent OnChange;

  // Loading.
  void SetFileName(const std::string& Name) override;
  std::string GetFileName() const override;
  std::string FileName() const { return GetFileName(); }
  void LoadFromFile(const std::string& Name) { SetFileName(Name); }
  TMMAudioFileType FileType() const;
  // Read-only in effect.
  void SetFileType(TMMAudioFileType) {}
  bool Empty() const;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  int32_t MpegTrailingHeader() const { return FMpeg ? FMpeg->TrailingHeader() : 0; }
  void SetMpegTrailingHeader(int32_t Value);
  int32_t TrailingHeader() const { return MpegTrailingHeader(); }
  // The optional decoder hook handed to the MPEG probe and reader.
  void SetDecodeCallback(TMpegDecodeCallback Callback, uintptr_t User);

  // Position, length and fades, in milliseconds. Inside, lengths and the gain envelope are
  // kept in sample frames, so no file loses the fraction of a millisecond at its end.
  int32_t Position() const;
  void SetPosition(int32_t Ms);
  int32_t FileLength() const { return FramesToMs(FFileFrames); }
  int32_t Playlength() const { return FramesToMs(FPlayFrames); }
  // Only while not started. A value at or past the file length plays the whole file.
  void SetPlaylength(int32_t Ms);
  // The same in sample frames of the file (at SampleRate), for stretches that must start and
  // end at an exact sample (a cue sheet's tracks).
  int64_t FileFrames() const { return FFileFrames; }
  int64_t PlayFrames() const { return FPlayFrames; }
  int64_t PositionFrames() const;
  void SetPositionFrames(int64_t Frame);
  void SetPlayFrames(int64_t Frames);
  int32_t FadeInDuration() const { return FFadeInDuration; }
  void SetFadeInDuration(int32_t Ms) { SetFadeParams(Ms, FFadeOutDuration, FFadeOutPosition); }
  int32_t FadeOutDuration() const { return FFadeOutDuration; }
  void SetFadeOutDuration(int32_t Ms) { SetFadeParams(FFadeInDuration, Ms, FFadeOutPosition); }
  int32_t FadeOutPosition() const { return FFadeOutPosition; }
  // A value >= 0 fixes the position; below 0 it follows the play length again.
  void SetFadeOutPosition(int32_t Ms);
  virtual void SetFadeParams(int32_t FadeIn, int32_t FadeOut, int32_t FadeOutPos);
  virtual void InitFadeList();
  virtual void FadeOut(int32_t Ms);
  const TMMFadeList& FadeList() const { return FFadeList; }

  // 0..32768, 16384 leaves the samples unchanged.
  int32_t Volume() const { return FVolume; }
  void SetVolume(int32_t Value);
  // -32768..32768.
  int32_t Panning() const { return FPanning; }
  void SetPanning(int32_t Value);

  // Queries, all 0 for an empty component.
  int32_t SampleRate() const;
  int32_t Channels() const;
  int32_t BitRate() const;
  int32_t Layer() const;
  TMMMode ChannelMode() const;
  int32_t GetOptimalReadSize() const;
  void ScanFile(bool Full, uint32_t Count, TMpegProgressCallback Progress);
  bool ReadID3Tag(TTAGInfo& Info) const;
  // The format the source delivers (before this component's PCM converter).
  PWaveFormatEx SourceFormat() const;

  // The internal chain.
  TMMWaveFile& WaveReader() { return *FWaveFile; }
  TMMMPEGFile* MpegReader() { return FMpeg.get(); }
  TMMCodecFile& CodecReader() { return *FCodec; }
  const TCodecStreamInfo& CodecInfo() const { return FCodec->Info(); }
  // Why the last file was refused, where a reader said more than "not a valid audio file".
  const std::string& RefusalReason() const { return FRefusalReason; }
  TMMADPCMConverter& ADPCMStage() { return *FADPCM; }
  TMMPCMConverter& Converter() { return *FPCM; }

  // Use without a chain behind the component.
  void OpenFile(int32_t BufferSize);
  void CloseFile();
  void StartFile();
  void StopFile();
  void ResetFile();
  int32_t ReadFileData(void* Buffer, int32_t Bytes, bool& MoreBuffers);

  void Opened() override;
  void Closed() override;
  void Started() override;
  void Stopped() override;
  void Reseting() override;
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

 private:
  void FreeFile();
  void ReleaseReaders();
  void LoadMpeg(const std::string& Name);
  void LoadWave(const std::string& Name);
  void LoadCodec(const std::string& Name);
  void LinkADPCMInput(TMMDSPComponent* Reader);
  void ResetConverters();
  void StartBookkeeping(int64_t AtFrame);
  void InitFadeListLocked();
  void RestoreFadeOut();
  void ExtendLength(int64_t Frames);
  int64_t MsToFrames(int32_t Ms) const;
  int32_t FramesToMs(int64_t Frames) const;
  int64_t FramesToBytes(int64_t Frames) const;
  int64_t BytesToFrames(int64_t Bytes) const;
  int64_t CurrentFrame() const;
  int64_t ReaderFrame() const;
  int64_t FadeOutStartFrame() const;
  using TStep = void (TMMDSPComponent::*)();
  void WalkInternal(TStep Step, int32_t BufferSize);
  bool StandAlone() const { return FOutput == nullptr; }
  void DeliverFiller(PWaveHdr Header);
  void EndOfData(PMMWaveHdr Header, bool& MoreBuffers);
  double MsPerFrame() const;
  int64_t SeekReader(int64_t Frame);
  void Changed();

  // Read by Position from the main thread while the worker delivers.
  std::atomic<int64_t> FBytesDelivered{0};
  bool FEndOfData = false;
  bool FFillerSent = false;
  TMMFadeList FFadeList;
  bool FEnabled = true;
  std::atomic<bool> FStartedFile{false};
  bool FOpenedFile = false;
  // Set while the file is changed or freed: a pull that comes meanwhile ends the data at once.
  bool FReleasing = false;
  // The frame delivery started at (after a start or a seek).
  std::atomic<int64_t> FStartFrame{0};
  // Lengths in sample frames at FFileRate. The play length follows the file length, also
  // when decoding proves the file longer (on the worker, while the display reads them), until
  // a shorter one is asked for.
  int32_t FFileRate = 0;
  std::atomic<int64_t> FFileFrames{0};
  std::atomic<int64_t> FPlayFrames{0};
  bool FPlayFollowsFile = true;
  int64_t FBytesToDeliver = 0;
  // Where a FadeOut began.
  int64_t FFadeOutFrame = 0;
  int32_t FFadeInDuration = 0;
  int32_t FFadeOutDuration = 0;
  int32_t FFadeOutPosition = 0;
  bool FFadeOutFollowsLength = true;
  int32_t FSavedFadeOutPosition = 0;
  int32_t FSavedFadeOutDuration = 0;
  int32_t FVolume = kUnityGain;
  int32_t FPanning = 0;
  bool FFadingOut = false;
  bool FFadeOutPending = false;
  // A seek made while not started, redone when the readers start.
  int64_t FPendingSeek = -1;
  std::recursive_mutex FLock;
  std::unique_ptr<TMMWaveFile> FWaveFile;
  std::unique_ptr<TMMMPEGFile> FMpeg;
  std::unique_ptr<TMMCodecFile> FCodec;
  std::string FRefusalReason;
  std::unique_ptr<TMMADPCMConverter> FADPCM;
  std::unique_ptr<TMMPCMConverter> FPCM;
  TMpegDecodeCallback FDecodeCallback = nullptr;
  uintptr_t FDecodeUser = 0;
};

class TMMAudioFile : public TMMCustomAudioFile {
 public:
  using TMMCustomAudioFile::TMMCustomAudioFile;
};

struct TMMAudioFileInfo {
  TMMAudioFileType FileType = ftWave;
  int32_t Length = 0;  // ms
  int32_t Layer = 0;
  int32_t BitRate = 0;
  std::string Title;
  std::string Artist;
  std::string Album;
  std::string Year;
  std::string Comment;
  uint16_t Track = 0;
  uint8_t Genre = 0;
  uint8_t Reserved = 0;
};

// An existing file, or a name holding "RESOURCE://" (in any case) that only the decoder library
// may know; anything else is not looked at.
bool AudioFileNameMayExist(const std::string& Name);
bool IsValidAudioFile(const std::string& Name);
bool IsValidAudioFileEx(const std::string& Name, TMpegDecodeCallback DecodeCallback, uintptr_t User);
bool GetAudioFileInfo(const std::string& Name, TMMAudioFileInfo& Info);
bool GetAudioFileInfoEx(const std::string& Name, TMMAudioFileInfo& Info, TMpegDecodeCallback DecodeCallback,
                        uintptr_t User);
