/*
 * Wraps one handle of the mpeg_ decoder library. The constructor loads the library and registers
 * ChangeCallback with this object's address as user data. Library changes therefore come back
 * through Changed, which refreshes FInfo, rebuilds the 16-bit wave format and fires OnChange.
 * FFileOpen tracks whether this wrapper opened the file; it gates reads, resets, channel mode
 * changes and the seek warm-up. Non-zero library results become EMMMpegError through MpegCheck.
 */
#include "sources/MMMpeg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/Errors.h"
#include "engine/LibraryTexts.h"

namespace {

// Seeking decodes forward through whole frames; no frame is longer than this.
constexpr int32_t kSeekScratchBytes = 4608;

// A fixed-width text field of the ID3v1 block, cut at its first zero and trailing spaces.
std::string TagText(const uint8_t* Field, size_t Width) {
  // Example: a field holding "Abc", two spaces and then a zero gives "Abc".
  size_t n = 0;
  while (n < Width && Field[n] != 0) ++n;
  while (n > 0 && Field[n - 1] == ' ') --n;
  return std::string(reinterpret_cast<const char*>(Field), n);
}

}  // namespace

void ID3v1ToTagInfo(const uint8_t* Tag, TTAGInfo& Info) {
  // The block starts with the 3 bytes "TAG"; fields follow at fixed offsets of 30, 30, 30, 4 and
  // 28 bytes.
  Info.Title = TagText(Tag + 3, 30);
  Info.Artist = TagText(Tag + 33, 30);
  Info.Album = TagText(Tag + 63, 30);
  Info.Year = TagText(Tag + 93, 4);
  Info.Comment = TagText(Tag + 97, 28);
  Info.Track = static_cast<uint16_t>(Tag[125] | (Tag[126] << 8));
  Info.Genre = Tag[127];
  Info.Reserved = 0;
}

std::string MpegErrorText(int32_t Code) {
  char text[kMpegFileNameSize] = {};
  // A non-zero return means the library has no text for the code.
  if (mpeg_GetErrorText(Code, text, sizeof text) != 0) return std::string();
  return std::string(text);
}

void MpegCheck(int32_t Result) {
  if (Result != 0) throw EMMMpegError(MpegErrorText(Result));
}

TMMMpeg::TMMMpeg() {
  if (!mpegLoadDecoder()) throw EMMMpegError(LoadResStr(txtUnableToLoad) + " " + mpegLibraryName());
  int32_t code = MPEG_INIT_CODE;
  // The handle carries this object's address, which is why copying is deleted.
  FHandle = mpeg_Init(code, &TMMMpeg::ChangeCallback, reinterpret_cast<uintptr_t>(this));
  if (code != 0) throw EMMMpegError(MpegErrorText(code));
}

TMMMpeg::~TMMMpeg() {
  // The open file is closed before the handle is released.
  if (FFileOpen) mpeg_CloseFile(FHandle);
  mpeg_Done(FHandle);
}

void TMMMpeg::ChangeCallback(TMpegHandle Handle, uintptr_t User) { reinterpret_cast<TMMMpeg*>(User)->Changed(); }

void TMMMpeg::Changed() {
  if (!mpeg_GetEmpty(FHandle)) {
    mpeg_GetFileInfo(FHandle, &FInfo);
  } else {
    // With nothing loaded the info is zeroed, and its zero PlaybackRate makes BuildWaveFormat
    // clear FHasFormat.
    FInfo = TMpegFileInfo{};
  }
  BuildWaveFormat();
  if (OnChange) OnChange(this);
}

void TMMMpeg::BuildWaveFormat() {
  FHasFormat = !mpeg_GetEmpty(FHandle) && FInfo.PlaybackRate > 0;
  if (!FHasFormat) return;
  // Mono when the file is single-channel or the channel mode is anything other than both; the
  // output is always 16-bit.
  const bool mono = FInfo.Mode == smSingleChannel || ChannelMode() != cmBoth;
  pcmBuildWaveHeader(&FWaveFormat, 16, mono ? 1 : 2, FInfo.PlaybackRate);
}

void TMMMpeg::Assign(const TMMMpeg& Source) {
  // Only the settings are copied when the source has no file name; otherwise the file is loaded
  // and its frame position is taken over.
  FreeMpeg();
  SetTrailingHeader(Source.TrailingHeader());
  SetChannelMode(Source.ChannelMode());
  const std::string name = Source.FileName();
  if (!name.empty()) {
    SetFileName(name);
    SetPosition(Source.Position());
  }
}

void TMMMpeg::FreeMpeg() {
  // The flag and the close ignore the library's result, unlike CloseFile.
  FFileOpen = false;
  mpeg_CloseFile(FHandle);
  mpeg_Clear(FHandle);
}

std::string TMMMpeg::FileName() const {
  char name[kMpegFileNameSize] = {};
  mpeg_GetFileName(FHandle, name, sizeof name);
  return std::string(name);
}

void TMMMpeg::SetFileName(const std::string& Value) {
  CloseFile();
  MpegCheck(mpeg_SetFileName(FHandle, Value.c_str()));
}

void TMMMpeg::SetTrailingHeader(int32_t Value) {
  // An unchanged value skips the library call.
  if (Value == FTrailingHeader) return;
  FTrailingHeader = Value;
  MpegCheck(mpeg_SetTrailingHeader(FHandle, Value));
}

void TMMMpeg::SetExactposition(bool Value) {
  FExactposition = Value;
  MpegCheck(mpeg_SetExactPosition(FHandle, Value));
}

TChannelMode TMMMpeg::ChannelMode() const {
  int32_t mode = cmBoth;
  mpeg_GetChannelMode(FHandle, &mode);
  // Only the low byte of the library's value is the mode.
  return static_cast<TChannelMode>(mode & 0xFF);
}

void TMMMpeg::SetChannelMode(TChannelMode Value) {
  if (FFileOpen) throw EMMMpegError(LoadResStr(txtPropertyWhileOpen));
  MpegCheck(mpeg_SetChannelMode(FHandle, Value));
  BuildWaveFormat();
}

int32_t TMMMpeg::Position() const { return mpeg_GetPosition(FHandle); }

void TMMMpeg::SetPosition(int32_t Frame) {
  // Starting two frames early lets the decoder rebuild what the asked frame depends on
  // (the bit reservoir and the filter bank's overlap) before anything is delivered.
  const int32_t target = FFileOpen ? std::max(Frame - 2, 0) : std::max(Frame, 0);
  const int32_t result = mpeg_SetPosition(FHandle, target);
  if (result != 0) throw EMMMpegError(std::to_string(Frame) + ": " + MpegErrorText(result));
  if (!FFileOpen) return;
  // One frame's PCM per read, capped at the scratch size. It is zero before a format is known, and
  // then there is no warm-up.
  const int32_t step = std::min(BytesPerFrame(), kSeekScratchBytes);
  if (step <= 0) return;
  std::vector<uint8_t> scratch(kSeekScratchBytes);
  while (mpeg_GetPosition(FHandle) < Frame && !mpeg_GetDone(FHandle)) {
    // The loop also stops at the end of the data or on a failed read.
    if (mpeg_ReadDataBytes(FHandle, scratch.data(), step) <= 0) break;
  }
}

bool TMMMpeg::Empty() const { return mpeg_GetEmpty(FHandle); }
bool TMMMpeg::Done() const { return mpeg_GetDone(FHandle); }

int32_t TMMMpeg::TimePerFrame() const { return static_cast<int32_t>(std::lround(FInfo.TimePerFrame)); }

int32_t TMMMpeg::SamplesPerFrame() const {
  // Example: 26.122 ms per frame at 44100 Hz gives 1152.
  return static_cast<int32_t>(std::lround(FInfo.TimePerFrame * FInfo.PlaybackRate / 1000.0));
}

int32_t TMMMpeg::BytesPerFrame() const {
  if (!FHasFormat) return 0;
  const long bytes = std::lround(FWaveFormat.nAvgBytesPerSec * FInfo.TimePerFrame / 1000.0);
  // Rounded down to a multiple of 4 bytes, one 16-bit stereo frame. Example: 176400 bytes/s at
  // 26.122 ms gives 4607.9, rounded to 4608, which is already a multiple of 4.
  return static_cast<int32_t>(bytes - bytes % 4);
}

void TMMMpeg::SetFileOffset(int32_t Start, int32_t Length) { MpegCheck(mpeg_SetFileOffset(FHandle, Start, Length)); }

void TMMMpeg::ScanFile(bool Full, uint32_t Count, TMpegProgressCallback Progress) {
  MpegCheck(mpeg_ScanFile(FHandle, Full, Count, Progress));
}

bool TMMMpeg::ReadID3Tag(TTAGInfo& Info) const {
  uint8_t tag[128];
  if (!mpeg_ReadID3Tag(FHandle, tag)) return false;
  ID3v1ToTagInfo(tag, Info);
  return true;
}

void TMMMpeg::SetDecodeCallback(TMpegDecodeCallback Callback, uintptr_t User) {
  MpegCheck(mpeg_SetDecodeCallback(FHandle, Callback, User));
}

void TMMMpeg::OpenFile() {
  // Does nothing with no file loaded or when already open.
  if (Empty() || FFileOpen) return;
  MpegCheck(mpeg_OpenFile(FHandle));
  FFileOpen = true;
}

void TMMMpeg::CloseFile() {
  if (!FFileOpen) return;
  // The flag is cleared before the call, so a close that fails still leaves the wrapper closed.
  FFileOpen = false;
  MpegCheck(mpeg_CloseFile(FHandle));
}

void TMMMpeg::ResetFile() {
  if (FFileOpen) MpegCheck(mpeg_ResetFile(FHandle));
}

int32_t TMMMpeg::ReadDataBytes(void* Buffer, int32_t Bytes) {
  if (!FFileOpen) return 0;
  return mpeg_ReadDataBytes(FHandle, Buffer, Bytes);
}
