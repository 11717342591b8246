#pragma once
// The CD access library: drives (real CD devices and disc images), table of contents, CD-Text,
// ISRC, drive control and digital audio extraction, behind the cdda_ call set that the CD
// reader component uses. libcdio and libcdio-paranoia do the work; they are loaded at run
// time on first use, so the player still starts on a machine without them.
//
// Handles are 32-bit values owned by the library. Results are 0 on success, otherwise an
// error code that cdda_GetErrorText describes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum TCDDeviceType : uint8_t {
  dtAUTO, dtATAPI, dtCYBER, dtDEC, dtGRUNDIG, dtHITACHI, dtHP, dtIBM, dtIMS, dtKODAK,
  dtMATSHITA, dtMITSUMI, dtMP, dtMS, dtNEC, dtPHILIPS, dtPIONEER, dtPLASMON, dtPLEXTOR,
  dtRICOH, dtSONY, dtTOSHIBA, dtTEAC, dtYAMAHA
};

enum TCDTrackType : uint8_t { ttData = 0, ttAudio = 1 };

constexpr int CDDA_FRAME_BYTES = 2352;   // one CD frame of audio: 588 stereo 16-bit samples
constexpr int CDDA_FRAMES_PER_SECOND = 75;
constexpr int CDDA_LEAD_IN = 150;        // disc time of frame 0
constexpr int CDDA_MAX_TRACKS = 99;
constexpr int CDDA_MAX_TEXT_BLOCKS = 7;
constexpr int CDDA_TEXT_LENGTH = 160;
constexpr uint16_t CDDA_DEFAULT_SPEED = 0xFFFF;
// The value the caller presets in cdda_Init's code variable (the call set it was written for).
constexpr uint32_t CDDA_INIT_CODE = 0x0100;

#pragma pack(push, 1)
// One table-of-contents entry; start and length are packed MSF (minutes in the lowest byte,
// then seconds, then frames), the start in disc time (with the 150-frame lead-in).
struct TCDTrack {
  uint8_t Number;       // track number on the disc
  uint8_t Control;      // Q sub-channel control bits (4 = data, 8 = four channels, 1 = pre-emphasis)
  uint8_t Reserved[2];
  uint32_t Start;
  uint32_t Length;
  TCDTrackType TrackType;
  int32_t StartFrame;   // the library's frame number of the first frame
  int32_t Frames;       // length in frames
};
struct TCDTrackList {
  int32_t Count;
  TCDTrack Tracks[CDDA_MAX_TRACKS];
};

// Laid out as the drive's capabilities mode page; the reader uses the flags and speeds.
struct TCDDeviceCaps {
  uint8_t PageCode;
  uint8_t PageLength;
  uint8_t ReadFlags;
  uint8_t WriteFlags;
  uint8_t AudioFlags;
  uint8_t CddaFlags;          // 0x01 can read digital audio, 0x02 accurate, 0x20 ISRC
  uint8_t MechanismFlags;
  uint8_t AudioControl;
  uint16_t MaxReadSpeed;      // KB/s, host order
  uint16_t VolumeLevels;
  uint16_t BufferSize;
  uint16_t CurReadSpeed;      // KB/s, host order
  uint8_t Rest[16];
};
#pragma pack(pop)
static_assert(sizeof(TCDTrack) == 21, "a TOC record is 21 packed bytes");
static_assert(offsetof(TCDTrack, Start) == 4 && offsetof(TCDTrack, Length) == 8 &&
              offsetof(TCDTrack, TrackType) == 12, "the reader reads these offsets");
static_assert(offsetof(TCDTrackList, Tracks) == 4, "the count comes directly before the tracks");
static_assert(offsetof(TCDDeviceCaps, CddaFlags) == 5 && offsetof(TCDDeviceCaps, MaxReadSpeed) == 8 &&
              offsetof(TCDDeviceCaps, CurReadSpeed) == 14, "the reader reads these offsets");

constexpr uint8_t CDDA_CAP_READ_CDDA = 0x01;
constexpr uint8_t CDDA_CAP_ACCURATE = 0x02;
constexpr uint8_t CDDA_CAP_ISRC = 0x20;

// One CD-Text language block. Entry 0 of each field is the disc's, entry n that of track n;
// the texts are zero-terminated UTF-8 (empty when the disc has none).
struct TCDTextBlock {
  int32_t Language;
  int32_t FirstTrack;
  int32_t LastTrack;
  char Title[CDDA_MAX_TRACKS + 1][CDDA_TEXT_LENGTH + 1];
  char Performer[CDDA_MAX_TRACKS + 1][CDDA_TEXT_LENGTH + 1];
  char Songwriter[CDDA_MAX_TRACKS + 1][CDDA_TEXT_LENGTH + 1];
  char Composer[CDDA_MAX_TRACKS + 1][CDDA_TEXT_LENGTH + 1];
  char Message[CDDA_MAX_TRACKS + 1][CDDA_TEXT_LENGTH + 1];
};
using PCDTextBlock = TCDTextBlock*;
using TCDTextBlocks = PCDTextBlock[CDDA_MAX_TEXT_BLOCKS];

// Drive modes answered by cdda_GetDeviceStatus.
constexpr int32_t CDDA_MODE_STOPPED = 525;
constexpr int32_t CDDA_MODE_PLAYING = 526;
constexpr int32_t CDDA_MODE_SEEKING = 528;
constexpr int32_t CDDA_MODE_PAUSED = 529;
constexpr int32_t CDDA_MODE_OPEN = 530;
constexpr int32_t CDDA_MODE_NOT_READY = 524;

enum TCddaError : int32_t {
  CDDA_OK = 0,
  CDDA_ERR_NOT_LOADED = 1,
  CDDA_ERR_HANDLE,
  CDDA_ERR_DRIVE_INDEX,
  CDDA_ERR_NO_DRIVE,
  CDDA_ERR_NO_DISC,
  CDDA_ERR_DAMAGED_IMAGE,
  CDDA_ERR_OPEN_DEVICE,
  CDDA_ERR_NOT_OPEN,
  CDDA_ERR_TOC,
  CDDA_ERR_RANGE,
  CDDA_ERR_READ,
  CDDA_ERR_NO_COPY,
  CDDA_ERR_COPY_DONE,
  CDDA_ERR_IMAGE_PLAY,
  CDDA_ERR_COMMAND,
  CDDA_ERR_NO_CDTEXT,
  CDDA_ERR_NO_ISRC,
  CDDA_ERR_PARAM,
  CDDA_ERR_PARANOIA,
  CDDA_ERR_MEMORY,
  CDDA_ERR_LAST
};

// The 32 entry points.
int32_t cdda_Version();
uint32_t cdda_Init(uint32_t& Code, uint8_t& Flag);
int32_t cdda_Done(uint32_t& Handle);
int32_t cdda_GetNumDevices(uint32_t Handle);
int32_t cdda_SetDeviceID(uint32_t Handle, int32_t Drive);
int32_t cdda_SetDeviceType(uint32_t Handle, TCDDeviceType Type, int32_t Reserved);
int32_t cdda_GetDeviceName(uint32_t Handle, int32_t Drive, char* Buffer, int32_t Size);
int32_t cdda_GetDriveLetter(uint32_t Handle, int32_t Drive, char& Letter);
int32_t cdda_OpenDevice(uint32_t Handle, int32_t Mode);
int32_t cdda_CloseDevice(uint32_t Handle);
int32_t cdda_GetDeviceReady(uint32_t Handle);
int32_t cdda_GetDeviceStatus(uint32_t Handle);
int32_t cdda_GetDeviceCaps(uint32_t Handle, TCDDeviceCaps* Caps);
int32_t cdda_ReadTOC(uint32_t Handle, TCDTrackList* List);
int32_t cdda_ReadCDText(uint32_t Handle, TCDTextBlocks* Blocks);
int32_t cdda_FreeCDText(uint32_t Handle, TCDTextBlocks* Blocks);
int32_t cdda_ReadISRC(uint32_t Handle, int32_t Track, char* Buffer16);
int32_t cdda_SetSpeed(uint32_t Handle, int32_t Speed);
int32_t cdda_LockMedia(uint32_t Handle, bool Lock);
int32_t cdda_LoadMedia(uint32_t Handle, bool Load);
int32_t cdda_GetPosition(uint32_t Handle);
int32_t cdda_GetCurrentTrack(uint32_t Handle);
int32_t cdda_PlayAudio(uint32_t Handle, uint32_t StartMSF, uint32_t LengthMSF);
int32_t cdda_StopAudio(uint32_t Handle);
int32_t cdda_PauseAudio(uint32_t Handle);
int32_t cdda_ResumeAudio(uint32_t Handle);
int32_t cdda_ReadAudio(uint32_t Handle, void* Buffer, int32_t FirstFrame, int32_t Frames);
int32_t cdda_InitBurstCopy(uint32_t Handle, int32_t BlockFrames, int32_t FirstFrame, int32_t Frames);
int32_t cdda_ReadAudioBurst(uint32_t Handle, void* Buffer);
int32_t cdda_DoneBurstCopy(uint32_t Handle);
int32_t cdda_InitSyncCopy(uint32_t Handle, int32_t BlockFrames, int32_t FirstFrame, int32_t Frames);
int32_t cdda_ReadAudioSync(uint32_t Handle, void* Buffer);
int32_t cdda_DoneSyncCopy(uint32_t Handle);
int32_t cdda_GetErrorText(int32_t Code, char* Buffer, int32_t Size);

// The loader. Loads libcdio and its paranoia libraries once per process and answers the
// remembered outcome afterwards; on failure it shows its message through the message hook.
bool cdda_LoadLibrary();
// The name of the library the loader asks for (or the one that failed to load).
std::string cdda_LibraryName();
// Points the loader at another libcdio file and forgets the remembered outcome (tests).
void cdda_SetLibraryPath(const std::string& Path);
// Where the loader's messages go (a message box in the player; standard error by default).
void cdda_SetMessageHook(std::function<void(const std::string&)> Hook);
