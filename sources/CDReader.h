#pragma once
// Digital audio from a CD drive (or a disc image) as a chain source of 16-bit stereo 44100 Hz
// PCM, read in blocks of CD frames through the CD access library; also the drive list, the
// table of contents, CD-Text, ISRC codes and drive control.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/DSPComponent.h"
#include "platform/cdda/Cdda.h"
#include "sources/CDTime.h"

enum TMMCDCopyMode { cmNormal, cmBurst, cmSync };
enum TMMCDStatus { cdNotReady, cdStopped, cdPlaying, cdSeeking, cdPaused, cdOpen };

using TMMDeviceId = int32_t;

struct TMMCDDeviceInfo {
  std::string Name;
  char DriveLetter = 0;
  TCDDeviceType DeviceType = dtAUTO;
};
using TMMCDDeviceList = std::vector<TMMCDDeviceInfo>;

struct TMMCDSpeed {
  std::string Text;
  uint16_t Speed = CDDA_DEFAULT_SPEED;
};

// Bytes reserved per frame in the block buffer.
constexpr int32_t kCDBlockFrameBytes = 2368;

class TMMCDReader : public TMMDSPComponent {
 public:
  explicit TMMCDReader(TComponent* AOwner = nullptr);
  ~TMMCDReader() override;

  bool HasInputProperty() const override { return false; }
  void Loaded() override;

  // Drives.
  const TMMCDDeviceList& Devices() const { return FDevices; }
  TMMDeviceId DeviceID() const { return FDeviceID; }
  void SetDeviceID(TMMDeviceId Value);
  std::string DeviceName() const;
  std::string DriveLetter() const;
  TCDDeviceType DeviceType() const;
  void SetDeviceType(TCDDeviceType Value);
  void OpenDevice();
  void CloseDevice();
  bool DeviceReady();
  TMMCDStatus DeviceStatus();

  // The disc.
  bool ReadTOC();
  bool TOCValid() const { return FTOCValid; }
  int32_t TrackCount() const { return FTrackList.Count; }
  const TCDTrack& Track(int32_t Index) const { return FTrackList.Tracks[Index]; }
  bool ReadCDText();
  int32_t CDTextCount() const;
  const TCDTextBlock* CDText(int32_t Index) const;
  std::string ReadISRC(int32_t Track);
  uint32_t DiskID() const;

  // Drive capabilities and control.
  bool ISRCSupported();
  bool CanReadCDDA();
  bool CanReadAccurate();
  void LockMedia(bool Lock);
  void LoadMedia(bool Load);
  int32_t Position();
  int32_t CurrentTrack();
  void PlayAudio(uint32_t StartMSF, uint32_t LengthMSF);
  void PlayTrack(int32_t Track);
  void StopAudio();
  void PauseAudio();
  void ResumeAudio();
  bool SetCopySpeed(uint16_t Speed);
  uint16_t CopySpeed() const { return FCopySpeed; }
  void DetectSupportedSpeeds();
  const std::vector<TMMCDSpeed>& Speeds() const { return FSpeeds; }
  bool IgnoreSpeed() const { return FIgnoreSpeed; }
  void SetIgnoreSpeed(bool Value);

  // Copying.
  void SetCopyParams(uint32_t StartMSF, uint32_t LengthMSF);
  void SetCopyTrack(int32_t Track);
  int32_t StartFrame() const { return FStartFrame; }
  int32_t EndFrame() const { return FEndFrame; }
  int32_t CurrentFrame() const { return FCurrentFrame; }
  void SetCurrentFrame(int32_t Value);
  int32_t BlockCount() const { return FBlockCount; }
  void SetBlockCount(int32_t Value);
  TMMCDCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TMMCDCopyMode Value);
  int32_t CopyVolume() const { return FCopyVolume; }
  void SetCopyVolume(int32_t Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  // Bytes held in the block buffer and how many of them were handed out.
  int32_t BlockBytes() const { return FBlockBytes; }
  int32_t BlockDelivered() const { return FBlockDelivered; }
  // The flag handed to the library: /G or -G on the command line.
  uint8_t GenericFlag() const { return FFlag; }

  TNotifyEvent OnDataRead;
  TNotifyEvent OnDataReadEnd;

  // The chain protocol.
  void SetPWaveFormat(PWaveFormatEx Format) override;
  void Opened() override;
  void Closed() override;
  void Started() override;
  void Stopped() override;
  void Reseting() override;
  void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

 private:
  void CheckInit() const;
  void Check(int32_t Result) const;
  void CheckNotCopyOpen() const;
  bool ValidDevice() const;
  void ApplyDeviceID();
  void FreeCDText();
  bool ReadCaps(TCDDeviceCaps& Caps);
  bool CapsFlag(uint8_t Flag);
  int32_t FillBuffer(char* Data, int32_t Size);
  bool ReadFrames(char* Target, int32_t Frames);
  void EmptyBlockBuffer();

  uint32_t FHandle = 0;
  uint8_t FFlag = 0;
  TMMCDDeviceList FDevices;
  TMMDeviceId FDeviceID = -1;
  TCDTrackList FTrackList{};
  TCDTextBlocks FCDText{};
  std::vector<TMMCDSpeed> FSpeeds;
  bool FIgnoreSpeed = false;
  uint16_t FCopySpeed = CDDA_DEFAULT_SPEED;
  bool FDeviceOpened = false;
  bool FCopyOpen = false;
  std::atomic<bool> FCopying{false};
  bool FLockedByStart = false;
  int32_t FBlockCount = 10;
  TMMCDCopyMode FCopyMode = cmNormal;
  int32_t FInitCode = 0;
  bool FMediaLocked = false;
  bool FTOCValid = false;
  int32_t FStartFrame = 0;
  int32_t FCurrentFrame = 0;
  int32_t FEndFrame = 0;
  int32_t FRestartFrame = 0;
  int32_t FBlockBytes = 0;
  int32_t FBlockDelivered = 0;
  std::vector<char> FBlockBuffer;
  int32_t FCopyVolume = 16384;
  bool FEnabled = true;
  // Held by a read in the worker thread and by the state changes that end or reset it.
  std::mutex FCopyLock;
};
