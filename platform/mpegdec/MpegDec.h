#pragma once
// The MPEG audio decoder library: 24 entry points around decoder instances named by 32-bit
// handles. Frame parsing, decoding and seeking are libmpg123's, loaded at run time, so that a
// machine without it still runs everything that does not decode MPEG audio.
//
// Positions are frame numbers counted from the first audio frame (a Xing/Info frame is not
// audio; a VBRI frame, which libmpg123 plays as a frame of silence, is). Frame k delivers exactly samples k * SamplesPerFrame ... of the stream: the
// encoder's delay and padding are NOT trimmed, so frame numbers, lengths and seeking all agree.
#include <cstdint>
#include <string>

enum TMpegVersion : uint8_t { v2LSF, v1 };
enum TSampleMode : uint8_t { smStereo, smJointStereo, smDualChannel, smSingleChannel };
enum TChannelMode : uint8_t { cmLeft, cmRight, cmBoth, cmDownMix };

#pragma pack(push, 1)
struct TMpegFileInfo {
  TMpegVersion Version;
  int32_t Layer;
  int32_t SampleRate;
  int32_t PlaybackRate;
  int32_t BitRate;  // kbit/s; 0 = variable bit rate
  TSampleMode Mode;
  // Exact: from a VBR header whose count fits the bytes, else from the frames themselves.
  int32_t Frames;
  int32_t Time;  // ms
  double TimePerFrame;  // ms
  uint8_t Reserved1[4];
  uint8_t Tag[128];  // the ID3v1 block as found at the end of the file, else zeros
  uint8_t Reserved2[2];
};
#pragma pack(pop)
static_assert(sizeof(TMpegFileInfo) == 168, "TMpegFileInfo must keep its 168-byte packed layout");
static_assert(__builtin_offsetof(TMpegFileInfo, Layer) == 1);
static_assert(__builtin_offsetof(TMpegFileInfo, Mode) == 17);
static_assert(__builtin_offsetof(TMpegFileInfo, Frames) == 18);
static_assert(__builtin_offsetof(TMpegFileInfo, TimePerFrame) == 26);
static_assert(__builtin_offsetof(TMpegFileInfo, Tag) == 38);

using TMpegHandle = uint32_t;
// Called whenever the file or its information changes (also from inside mpeg_SetFileName).
using TMpegChangeCallback = void (*)(TMpegHandle Handle, uintptr_t User);
// Optional decode hook: Values[0] is the number of 16-bit samples that follow (at most 4096,
// interleaved as delivered), then the samples; Channels is the delivered channel count.
using TMpegDecodeCallback = void (*)(int32_t* Values, int32_t Channels, uintptr_t User);
constexpr int32_t kMpegDecodeValues = 4097;
// Scan progress in percent; answering false aborts the scan.
using TMpegProgressCallback = bool (*)(int32_t Percent, uint32_t User);

// The value mpeg_Init expects in its code variable.
constexpr int32_t MPEG_INIT_CODE = 0x4D504547;
constexpr int32_t kMpegFileNameSize = 256;

// Result codes (0 = success).
enum TMpegResult : int32_t {
  mpegOK = 0,
  mpegErrNotLoaded = 1,
  mpegErrInvalidHandle = 2,
  mpegErrInitCode = 3,
  mpegErrNoFile = 4,
  mpegErrOpenFile = 5,
  mpegErrNotMpeg = 6,
  mpegErrNotOpen = 7,
  mpegErrIsOpen = 8,
  mpegErrSeek = 9,
  mpegErrDecode = 10,
  mpegErrParam = 11,
  mpegErrScanAborted = 12,
  mpegErrNoMemory = 13,
  mpegErrRiffNotMpeg = 14,
};

int32_t mpeg_Version();
TMpegHandle mpeg_Init(int32_t& Code, TMpegChangeCallback Callback, uintptr_t User);
int32_t mpeg_Done(TMpegHandle& Handle);
int32_t mpeg_SetDecodeCallback(TMpegHandle Handle, TMpegDecodeCallback Callback, uintptr_t User);
int32_t mpeg_Clear(TMpegHandle Handle);
// Bytes at the end of the file that are not audio; used by the next mpeg_SetFileName.
int32_t mpeg_SetTrailingHeader(TMpegHandle Handle, int32_t Value);
// Where the audio starts and how many bytes it has (0 = to the end); used by the next
// mpeg_SetFileName.
int32_t mpeg_SetFileOffset(TMpegHandle Handle, int32_t Start, int32_t Length);
// True: every later mpeg_SetFileName scans the file so frame counts are exact from the start.
int32_t mpeg_SetExactPosition(TMpegHandle Handle, bool Value);
int32_t mpeg_SetFileName(TMpegHandle Handle, const char* Name);
int32_t mpeg_GetFileName(TMpegHandle Handle, char* Buffer, int32_t Size);
bool mpeg_GetEmpty(TMpegHandle Handle);
int32_t mpeg_GetFileInfo(TMpegHandle Handle, TMpegFileInfo* Info);
int32_t mpeg_SetChannelMode(TMpegHandle Handle, TChannelMode Mode);
int32_t mpeg_GetChannelMode(TMpegHandle Handle, int32_t* Mode);
int32_t mpeg_SetPosition(TMpegHandle Handle, int32_t Frame);
int32_t mpeg_GetPosition(TMpegHandle Handle);
int32_t mpeg_OpenFile(TMpegHandle Handle);
int32_t mpeg_CloseFile(TMpegHandle Handle);
int32_t mpeg_ResetFile(TMpegHandle Handle);
int32_t mpeg_ReadDataBytes(TMpegHandle Handle, void* Buffer, int32_t Bytes);
bool mpeg_GetDone(TMpegHandle Handle);
// Full = true scans even when a VBR header already gave the frame count.
int32_t mpeg_ScanFile(TMpegHandle Handle, bool Full, uint32_t User, TMpegProgressCallback Progress);
bool mpeg_ReadID3Tag(TMpegHandle Handle, void* Tag128);
int32_t mpeg_GetErrorText(int32_t Code, char* Buffer, int32_t Size);

// The loader. Loads the decoder library once; while it fails, every call tries again and
// shows why in a message box.
bool mpegLoadDecoder();
// The library file to load; setting it forgets a failed or successful outcome (for tests and
// installations that keep the library elsewhere).
void mpegSetLibraryPath(const std::string& Path);
std::string mpegLibraryName();
constexpr const char* kMpegDefaultLibrary = "libmpg123.so.0";
