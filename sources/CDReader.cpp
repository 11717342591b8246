/*
 * Wraps the CD access library as a chain source: the constructor loads the library, starts a
 * handle and lists the drives, and the drive, disc and capability calls go through CheckInit and
 * Check, which turn library result codes into exceptions. A copy follows the chain protocol:
 * Opened reopens the drive for reading and sizes the block buffer, Started locks the tray and
 * starts a burst or sync stream, BufferLoad pulls data through FillBuffer and ReadFrames, and
 * Stopped and Closed take these steps back. Copy positions are frame numbers less CDDA_LEAD_IN,
 * with an exclusive end. FCopyLock guards the block buffer and frame counters between the reading
 * thread and the state changes.
 */
#include "sources/CDReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/CommandLine.h"
#include "engine/Errors.h"
#include "engine/LibraryTexts.h"
#include "engine/ValueHelpers.h"
#include "dsp/PcmVolume.h"

namespace {

// Thrown when a format other than CD audio is offered to the reader.
constexpr const char* kFormatFixed = "It's not allowed to change the WaveFormat";
constexpr int32_t kSingleSpeed = 176;  // KB/s of audio at 1x

// Gives an empty string when the library has no text for the code.
std::string LibraryText(int32_t Code) {
  char text[256] = {};
  return cdda_GetErrorText(Code, text, sizeof(text)) == 0 ? std::string(text) : std::string();
}

// Arguments are compared as upper-cased copies, so "/g" and "-g" also give 1.
uint8_t CommandLineFlag() {
  for (std::string argument : CommandLineArguments()) {
    for (char& c : argument) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (argument == "/G" || argument == "-G") return 1;
  }
  return 0;
}

TWaveFormatEx CDFormat() {
  TWaveFormatEx format{};
  pcmBuildWaveHeader(&format, 16, 2, 44100);
  return format;
}

// Only tag, channel count, rate and bit depth are compared; other header fields may differ.
bool IsCDFormat(const TWaveFormatEx* Format) {
  const TWaveFormatEx own = CDFormat();
  return Format->wFormatTag == own.wFormatTag && Format->nChannels == own.nChannels &&
         Format->nSamplesPerSec == own.nSamplesPerSec && Format->wBitsPerSample == own.wBitsPerSample;
}

// Speeds tried for the list: 1x, then k x 176.4 KB/s for k = 2, 3, 4, 6, 8, 10, ...
int32_t SpeedStep(int32_t K) { return K == 1 ? kSingleSpeed : static_cast<int32_t>(std::lround(K * 176.4)); }
// Steps by one up to 4, then by two, which gives the k sequence named above.
int32_t NextK(int32_t K) { return K < 4 ? K + 1 : K + 2; }

}  // namespace

TMMCDReader::TMMCDReader(TComponent* AOwner) : TMMDSPComponent(AOwner) {
  TWaveFormatEx format = CDFormat();
  // The reader keeps this copy for its whole life; SetPWaveFormat always passes this pointer on.
  FPWaveFormat = wioCopyWaveFormat(&format);
  // Without the library no call can work, so construction fails with an exception that names it.
  if (!cdda_LoadLibrary()) throw EMMCDDAError(LoadResStr(txtUnableToLoad) + " " + cdda_LibraryName());
  FFlag = CommandLineFlag();
  uint32_t code = CDDA_INIT_CODE;
  // The init code goes in and the library's answer is read back; a nonzero answer is kept in
  // FInitCode and makes every later CheckInit throw, while the constructor itself still completes.
  FHandle = cdda_Init(code, FFlag);
  FInitCode = static_cast<int32_t>(code);
  FSpeeds = {{"Default", CDDA_DEFAULT_SPEED}};
  // Without a handle no drive is listed, so ValidDevice is false for every ID.
  const int32_t count = FHandle != 0 ? cdda_GetNumDevices(FHandle) : 0;
  for (int32_t i = 0; i < count; ++i) {
    char name[256] = {};
    char letter = 0;
    // A drive is listed only when both its name and its letter can be read, and starts with the
    // automatic type.
    if (cdda_GetDeviceName(FHandle, i, name, sizeof(name)) == 0 && cdda_GetDriveLetter(FHandle, i, letter) == 0)
      FDevices.push_back({name, letter, dtAUTO});
  }
}

TMMCDReader::~TMMCDReader() {
  // Stop comes before close, the order Closed also uses, so a running stream ends before the drive
  // is closed.
  Destroying();
  try {
    if (FCopying) Stopped();
    if (FCopyOpen) Closed();
  } catch (const EMMError&) {
    // Closing a drive that has gone cannot be helped while the component goes away.
  }
  // CD-Text is freed and the handle released only after the drive has been closed.
  FreeCDText();
  if (FHandle != 0) cdda_Done(FHandle);
}

void TMMCDReader::Loaded() {
  TMMDSPComponent::Loaded();
  // A stored drive number is taken up only if this machine has that drive.
  if (ValidDevice() && FInitCode == 0) ApplyDeviceID();
}

// Errors.

void TMMCDReader::CheckInit() const {
  // A nonzero init answer from the constructor makes every guarded call throw with the library's
  // text for it.
  if (FInitCode != 0) throw EMMCDDAError(LibraryText(FInitCode));
}

void TMMCDReader::Check(int32_t Result) const {
  // Any nonzero library result becomes an exception carrying the library's text.
  if (Result != 0) throw EMMCDDAError(LibraryText(Result));
}

void TMMCDReader::CheckNotCopyOpen() const {
  // Settings that size the buffer or shape the stream are fixed while a copy is open.
  if (FCopyOpen) throw EMMCDDAError(LoadResStr(txtPropertyWhileOpen));
}

// Drives.

bool TMMCDReader::ValidDevice() const { return FDeviceID >= 0 && FDeviceID < static_cast<int32_t>(FDevices.size()); }

void TMMCDReader::SetDeviceID(TMMDeviceId Value) {
  CheckNotCopyOpen();
  if (Value == FDeviceID) return;
  // While loading, the value is only stored; Loaded applies it once the drive list can be checked.
  if (IsLoading()) {
    FDeviceID = Value;
    return;
  }
  CheckInit();
  // A negative ID deselects the drive and is not passed to the library.
  if (Value >= 0) Check(cdda_SetDeviceID(FHandle, Value));
  FDeviceID = Value;
  ApplyDeviceID();
}

void TMMCDReader::ApplyDeviceID() {
  if (ValidDevice()) {
    Check(cdda_SetDeviceID(FHandle, FDeviceID));  // again after loading; the library ignores a repeat
    cdda_SetDeviceType(FHandle, FDevices[FDeviceID].DeviceType, 0);
  }
  FreeCDText();
  // A new drive drops everything read from the previous disc: CD-Text, the TOC and the detected
  // speeds, which go back to Default alone.
  FTrackList = TCDTrackList{};
  FTOCValid = false;
  FSpeeds = {{"Default", CDDA_DEFAULT_SPEED}};
}

std::string TMMCDReader::DeviceName() const {
  // An invalid ID gives a resource text instead of throwing.
  return ValidDevice() ? FDevices[FDeviceID].Name : LoadResStr(txtInvalidDeviceID);
}

std::string TMMCDReader::DriveLetter() const {
  return ValidDevice() ? std::string(1, FDevices[FDeviceID].DriveLetter) : LoadResStr(txtInvalidDeviceID);
}

TCDDeviceType TMMCDReader::DeviceType() const { return ValidDevice() ? FDevices[FDeviceID].DeviceType : dtAUTO; }

void TMMCDReader::SetDeviceType(TCDDeviceType Value) {
  // Ignored without a valid drive; the stored type changes only after the library accepts it.
  if (!ValidDevice()) return;
  Check(cdda_SetDeviceType(FHandle, Value, 0));
  FDevices[FDeviceID].DeviceType = Value;
}

void TMMCDReader::OpenDevice() {
  CheckInit();
  Check(cdda_OpenDevice(FHandle, 0));
  // Remembered so that Closed reopens the drive in this mode after a copy.
  FDeviceOpened = true;
}

void TMMCDReader::CloseDevice() {
  cdda_CloseDevice(FHandle);
  FDeviceOpened = false;
}

bool TMMCDReader::DeviceReady() {
  CheckInit();
  return cdda_GetDeviceReady(FHandle) == 0;
}

TMMCDStatus TMMCDReader::DeviceStatus() {
  CheckInit();
  switch (cdda_GetDeviceStatus(FHandle)) {
    case CDDA_MODE_STOPPED: return cdStopped;
    case CDDA_MODE_PLAYING: return cdPlaying;
    case CDDA_MODE_SEEKING: return cdSeeking;
    case CDDA_MODE_PAUSED: return cdPaused;
    case CDDA_MODE_OPEN: return cdOpen;
    // Any other answer from the library counts as not ready.
    default: return cdNotReady;
  }
}

// The disc.

bool TMMCDReader::ReadTOC() {
  FTrackList = TCDTrackList{};
  // A failed read leaves an empty list and FTOCValid false, so the track calls then ignore their
  // argument.
  FTOCValid = DeviceReady() && cdda_ReadTOC(FHandle, &FTrackList) == 0;
  if (!FTOCValid) FTrackList = TCDTrackList{};
  return FTOCValid;
}

void TMMCDReader::FreeCDText() {
  if (FHandle != 0) cdda_FreeCDText(FHandle, &FCDText);
}

bool TMMCDReader::ReadCDText() {
  FreeCDText();
  if (!DeviceReady()) return false;
  // True only when the read succeeded and at least one block came back.
  return cdda_ReadCDText(FHandle, &FCDText) == 0 && CDTextCount() > 0;
}

int32_t TMMCDReader::CDTextCount() const {
  int32_t count = 0;
  while (count < CDDA_MAX_TEXT_BLOCKS && FCDText[count] != nullptr) ++count;
  return count;
}

const TCDTextBlock* TMMCDReader::CDText(int32_t Index) const {
  return Index >= 0 && Index < CDTextCount() ? FCDText[Index] : nullptr;
}

std::string TMMCDReader::ReadISRC(int32_t Track) {
  // Tracks are numbered from 1; an unknown track or a failed read gives an empty string.
  if (!FTOCValid || Track < 1 || Track > FTrackList.Count) return std::string();
  char code[16] = {};
  return cdda_ReadISRC(FHandle, Track, code) == 0 ? std::string(code) : std::string();
}

uint32_t TMMCDReader::DiskID() const {
  if (FTrackList.Count <= 0) return 0;
  uint32_t id = 0;
  for (int32_t i = 0; i < FTrackList.Count; ++i) {
    const uint32_t start = FTrackList.Tracks[i].Start;
    // Each start MSF is added with its bytes swapped: minutes times 65536, seconds times 256, plus
    // frames.
    id += (start & 0xFF) * 65536 + (start >> 8 & 0xFF) * 256 + (start >> 16 & 0xFF);
  }
  // With three tracks or fewer, the frame where the last track ends, plus one, is added. Example:
  // one track at MSF 0:2:0 adds 2 * 256 = 512, then 150 + 3000 + 1 = 3151 for a length of 3000
  // frames, giving 3663.
  if (FTrackList.Count <= 3) {
    const TCDTrack& last = FTrackList.Tracks[FTrackList.Count - 1];
    id += static_cast<uint32_t>(MSFToFrame(last.Start) + MSFToFrame(last.Length) + 1);
  }
  return id;
}

// Capabilities and drive control.

bool TMMCDReader::ReadCaps(TCDDeviceCaps& Caps) { return cdda_GetDeviceCaps(FHandle, &Caps) == 0; }

bool TMMCDReader::CapsFlag(uint8_t Flag) {
  CheckInit();
  TCDDeviceCaps caps{};
  // A failed capability read counts as the flag being absent.
  return ReadCaps(caps) && (caps.CddaFlags & Flag) != 0;
}

bool TMMCDReader::ISRCSupported() { return CapsFlag(CDDA_CAP_ISRC); }
bool TMMCDReader::CanReadCDDA() { return CapsFlag(CDDA_CAP_READ_CDDA); }
bool TMMCDReader::CanReadAccurate() { return CapsFlag(CDDA_CAP_ACCURATE); }

void TMMCDReader::LockMedia(bool Lock) {
  CheckInit();
  Check(cdda_LockMedia(FHandle, Lock));
  FMediaLocked = Lock;
}

void TMMCDReader::LoadMedia(bool Load) {
  CheckInit();
  Check(cdda_LoadMedia(FHandle, Load));
}

int32_t TMMCDReader::Position() {
  CheckInit();
  // Negative positions from the library are reported as 0.
  return Max(cdda_GetPosition(FHandle), 0);
}

int32_t TMMCDReader::CurrentTrack() {
  CheckInit();
  const int32_t track = cdda_GetCurrentTrack(FHandle);
  // A negative track answer is reported as track 1.
  return track < 0 ? 1 : track;
}

void TMMCDReader::PlayAudio(uint32_t StartMSF, uint32_t LengthMSF) {
  CheckInit();
  Check(cdda_PlayAudio(FHandle, StartMSF, LengthMSF));
}

void TMMCDReader::PlayTrack(int32_t Track) {
  // Ignored without a valid TOC, or for a track outside 1..Count.
  if (!FTOCValid || Track < 1 || Track > FTrackList.Count) return;
  PlayAudio(FTrackList.Tracks[Track - 1].Start, FTrackList.Tracks[Track - 1].Length);
}

void TMMCDReader::StopAudio() {
  CheckInit();
  Check(cdda_StopAudio(FHandle));
}

void TMMCDReader::PauseAudio() {
  CheckInit();
  Check(cdda_PauseAudio(FHandle));
}

void TMMCDReader::ResumeAudio() {
  CheckInit();
  Check(cdda_ResumeAudio(FHandle));
}

bool TMMCDReader::SetCopySpeed(uint16_t Speed) {
  CheckInit();
  CheckNotCopyOpen();
  // Stored even when the drive refuses it; Opened applies it again when a copy opens.
  FCopySpeed = Speed;
  return cdda_SetSpeed(FHandle, Speed) == 0;
}

void TMMCDReader::SetIgnoreSpeed(bool Value) {
  CheckNotCopyOpen();
  FIgnoreSpeed = Value;
}

void TMMCDReader::DetectSupportedSpeeds() {
  if (IsLoading()) return;
  CheckInit();
  FSpeeds = {{"Default", CDDA_DEFAULT_SPEED}};
  TCDDeviceCaps caps{};
  // With speeds ignored or no capabilities, only Default is offered.
  if (FIgnoreSpeed || !ReadCaps(caps)) return;
  const int32_t maximum = caps.MaxReadSpeed;
  int32_t fastest = 0;  // the fastest speed listed so far ("Default" is no speed)
  // Tries each step up to the drive's maximum. Example: a maximum of 1411 tries 176, 353, 529,
  // 706, 1058 and 1411.
  for (int32_t k = 1; SpeedStep(k) <= maximum; k = NextK(k)) {
    if (cdda_SetSpeed(FHandle, SpeedStep(k)) != 0 || !ReadCaps(caps)) continue;
    // Only a speed faster than any listed so far is added, so steps the drive rounds to the same
    // speed appear once; a reported 706 is listed as 706 / 176 = 4, "4x".
    if (caps.CurReadSpeed > fastest) {
      fastest = caps.CurReadSpeed;
      FSpeeds.push_back({std::to_string(fastest / kSingleSpeed) + "x", static_cast<uint16_t>(fastest)});
    }
  }
}

// The copy range.

void TMMCDReader::SetCopyParams(uint32_t StartMSF, uint32_t LengthMSF) {
  CheckNotCopyOpen();
  FStartFrame = MSFToFrame(StartMSF) - CDDA_LEAD_IN;
  // The end frame is exclusive: reading stops when the current frame reaches it.
  FEndFrame = FStartFrame + MSFToFrame(LengthMSF);
  FCurrentFrame = FStartFrame;
  // Current and restart frame both go to the start, so the next Started reads from the start of
  // the range.
  FRestartFrame = FStartFrame;
}

void TMMCDReader::SetCopyTrack(int32_t Track) {
  if (!FTOCValid || Track < 1 || Track > FTrackList.Count) return;
  SetCopyParams(FTrackList.Tracks[Track - 1].Start, FTrackList.Tracks[Track - 1].Length);
}

void TMMCDReader::SetCurrentFrame(int32_t Value) {
  // A streamed copy cannot jump; a frame-by-frame copy can.
  if (FCopyOpen && FCopyMode != cmNormal) throw EMMCDDAError(LoadResStr(txtPropertyWhileOpen));
  // Taken under the lock so a read in progress finishes first; buffered bytes belong to the old
  // position and are dropped.
  std::lock_guard<std::mutex> guard(FCopyLock);
  FCurrentFrame = Value;
  FRestartFrame = Value;
  EmptyBlockBuffer();
}

void TMMCDReader::SetBlockCount(int32_t Value) {
  // The block buffer is sized by it when the copy opens.
  CheckNotCopyOpen();
  // Values below 1 become 1.
  FBlockCount = Max(Value, 1);
}

void TMMCDReader::SetCopyMode(TMMCDCopyMode Value) {
  CheckNotCopyOpen();
  FCopyMode = Value;
}

// Limited to 0..32768, from silence up to double; 16384 leaves samples unchanged.
void TMMCDReader::SetCopyVolume(int32_t Value) { FCopyVolume = Limit(Value, 0, 32768); }

// The chain protocol.

void TMMCDReader::SetPWaveFormat(PWaveFormatEx Format) {
  // Only a different format that is not CD audio throws; the reader's own pointer or an equal CD
  // format is accepted.
  if (Format != nullptr && Format != FPWaveFormat && !IsCDFormat(Format)) throw EMMCDDAError(kFormatFixed);
  // The reader keeps its own format; an upstream format or none changes nothing.
  TMMDSPComponent::SetPWaveFormat(FPWaveFormat);
}

void TMMCDReader::EmptyBlockBuffer() {
  // Zeroing both counters marks the buffer empty without clearing its bytes.
  FBlockBytes = 0;
  FBlockDelivered = 0;
}

void TMMCDReader::Opened() {
  // A repeated Opened while open does the drive work only once.
  if (!FCopyOpen) {
    CheckInit();
    // Playback is stopped before the drive is reopened; its result is ignored.
    cdda_StopAudio(FHandle);
    // Room for FBlockCount frames of kCDBlockFrameBytes each: 10 blocks take 23680 bytes.
    FBlockBuffer.assign(static_cast<size_t>(FBlockCount) * kCDBlockFrameBytes, 0);
    EmptyBlockBuffer();
    FCurrentFrame = FRestartFrame;
    cdda_CloseDevice(FHandle);
    // Reopened with 1 for copying; Closed reopens it with 0 when OpenDevice had opened it.
    Check(cdda_OpenDevice(FHandle, 1));
    // Drives that cannot change speed still read.
    cdda_SetSpeed(FHandle, FIgnoreSpeed ? CDDA_DEFAULT_SPEED : FCopySpeed);
    FCopyOpen = true;
  }
  TMMDSPComponent::Opened();
}

void TMMCDReader::Started() {
  // A Started while already copying only passes the call on.
  if (FCopyOpen && !FCopying) {
    std::lock_guard<std::mutex> guard(FCopyLock);
    EmptyBlockBuffer();
    FCurrentFrame = FRestartFrame;
    // A drive that cannot lock its tray still reads; only a lock that took is undone later.
    if (!FMediaLocked && cdda_LockMedia(FHandle, true) == 0) {
      FMediaLocked = true;
      FLockedByStart = true;
    }
    // The stream starts where reading continues: the range start, or a frame set before.
    const int32_t frames = Max(FEndFrame - FCurrentFrame, 0);
    // Normal mode sets up no stream; ReadFrames then reads by position.
    if (FCopyMode == cmBurst) Check(cdda_InitBurstCopy(FHandle, FBlockCount, FCurrentFrame, frames));
    if (FCopyMode == cmSync) Check(cdda_InitSyncCopy(FHandle, FBlockCount, FCurrentFrame, frames));
    FCopying = true;
  }
  TMMDSPComponent::Started();
}

void TMMCDReader::Stopped() {
  // The exchange lets only one Stopped undo the copy, and clears FCopying before the lock so a
  // failing ReadFrames in the worker ends quietly.
  const bool wasCopying = FCopying.exchange(false);
  TMMDSPComponent::Stopped();
  if (!wasCopying) return;
  std::lock_guard<std::mutex> guard(FCopyLock);
  // Only a lock taken by Started is released; a lock set through LockMedia stays.
  if (FLockedByStart) {
    FLockedByStart = false;
    FMediaLocked = false;
    cdda_LockMedia(FHandle, false);
  }
  if (FCopyMode == cmBurst) Check(cdda_DoneBurstCopy(FHandle));
  if (FCopyMode == cmSync) Check(cdda_DoneSyncCopy(FHandle));
}

void TMMCDReader::Reseting() {
  if (FCopying) {
    std::lock_guard<std::mutex> guard(FCopyLock);
    EmptyBlockBuffer();
  }
  TMMDSPComponent::Reseting();
}

void TMMCDReader::Closed() {
  if (FCopying) Stopped();
  const bool wasOpen = FCopyOpen;
  {
    std::lock_guard<std::mutex> guard(FCopyLock);
    // Under the lock, so a read in progress finishes before the buffer is freed.
    FCopyOpen = false;
    FBlockBuffer.clear();
    FBlockBuffer.shrink_to_fit();
    EmptyBlockBuffer();
  }
  TMMDSPComponent::Closed();
  // The drive is touched only when a copy had opened it.
  if (!wasOpen) return;
  Check(cdda_CloseDevice(FHandle));
  if (FDeviceOpened) cdda_OpenDevice(FHandle, 0);
}

void TMMCDReader::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  // A disabled reader hands out full buffers of silence and never ends the chain.
  if (!FEnabled) {
    std::memset(lpWaveHdr->lpData, 0, lpWaveHdr->dwBufferLength);
    lpWaveHdr->dwBytesRecorded = lpWaveHdr->dwBufferLength;
    MoreBuffers = true;
    return;
  }
  if (OnDataRead) OnDataRead(this);
  const int32_t delivered = FillBuffer(lpWaveHdr->lpData, static_cast<int32_t>(lpWaveHdr->dwBufferLength));
  if (OnDataReadEnd) OnDataReadEnd(this);
  lpWaveHdr->dwBytesRecorded = static_cast<uint32_t>(delivered);
  // More follows while frames remain in the range or the block buffer holds undelivered bytes.
  MoreBuffers = FCurrentFrame < FEndFrame || FBlockBytes > FBlockDelivered;
}

// Reads Frames frames at the current frame; false when copying stopped meanwhile.
bool TMMCDReader::ReadFrames(char* Target, int32_t Frames) {
  int32_t result = 0;
  switch (FCopyMode) {
    // Stream reads take no position or count; the stream set up in Started supplies the next
    // block.
    case cmBurst: result = cdda_ReadAudioBurst(FHandle, Target); break;
    case cmSync: result = cdda_ReadAudioSync(FHandle, Target); break;
    case cmNormal: result = cdda_ReadAudio(FHandle, Target, FCurrentFrame, Frames); break;
  }
  if (result != 0) {
    // A failure after Stopped cleared FCopying is taken as the end of the copy, not as an error.
    if (!FCopying) return false;
    Check(result);
  }
  // The gain works in place on the frames just read; 16384 skips the call.
  if (FCopyVolume != 16384) pcmVolume(PWaveFormat(), Target, Frames * CDDA_FRAME_BYTES, FCopyVolume, FCopyVolume);
  return true;
}

int32_t TMMCDReader::FillBuffer(char* Data, int32_t Size) {
  std::lock_guard<std::mutex> guard(FCopyLock);
  if (!FCopyOpen || !FCopying || Size <= 0) return 0;
  // Bytes left over from a block that was partly delivered go out first.
  int32_t done = Min(Size, FBlockBytes - FBlockDelivered);
  std::memcpy(Data, FBlockBuffer.data() + FBlockDelivered, static_cast<size_t>(Max(done, 0)));
  FBlockDelivered += Max(done, 0);
  done = Max(done, 0);
  while (done < Size && FCopying && FCurrentFrame < FEndFrame) {
    // At most FBlockCount frames per read, fewer near the end of the range.
    const int32_t frames = Min(FBlockCount, FEndFrame - FCurrentFrame);
    const int32_t bytes = frames * CDDA_FRAME_BYTES;
    const int32_t wanted = Size - done;
    // A block larger than the room left goes into the block buffer; the part that fits is
    // delivered and the rest waits. Example: a 23520-byte block with 10000 wanted delivers 10000
    // and keeps 13520 for the next call.
    if (wanted < bytes) {
      if (!ReadFrames(FBlockBuffer.data(), frames)) break;
      std::memcpy(Data + done, FBlockBuffer.data(), static_cast<size_t>(wanted));
      FBlockBytes = bytes;
      FBlockDelivered = wanted;
      done += wanted;
    } else {
      // A block that fits is read straight into the caller's buffer without a copy.
      if (!ReadFrames(Data + done, frames)) break;
      done += bytes;
    }
    // Advanced only after a read succeeded; a break leaves the current frame at the unread block.
    FCurrentFrame += frames;
  }
  return done;
}
