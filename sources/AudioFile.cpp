#include "sources/AudioFile.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/Errors.h"
#include "engine/GlobalMem.h"
#include "engine/ValueHelpers.h"
#include "sources/MpegProbes.h"
#include "sources/WaveIO.h"

const char* const kNotAValidAudiofile = "This is not a valid Audiofile";

namespace {

constexpr int32_t kFillerBytes = 4;
// The list's last point lies this far behind the end, so every position has a segment.
constexpr int32_t kFadeTailMs = 10000;

// The internal links are fixed, so they are made without the connection checks.
void RawLink(TMMDSPComponent* From, TMMDSPComponent* To) {
  From->SetOutputPort(To, "Input");
  To->SetInputPort(From, "Output");
}

}  // namespace

bool AudioFileNameMayExist(const std::string& Name) {
  std::string upper = Name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return wioFileExists(Name) || upper.find("RESOURCE://") != std::string::npos;
}

TMMCustomAudioFile::TMMCustomAudioFile(TComponent* AOwner)
    : TMMBaseAudioFile(AOwner),
      FWaveFile(std::make_unique<TMMWaveFile>()),
      FADPCM(std::make_unique<TMMADPCMConverter>()),
      FPCM(std::make_unique<TMMPCMConverter>()) {
  FWaveFile->Wave()->SetTimeFormat(tfMillisecond);
  FWaveFile->OnChange = [this](TComponent*) { Changed(); };
  try {
    FMpeg = std::make_unique<TMMMPEGFile>();
    FMpeg->OnChange = [this](TComponent*) { Changed(); };
  } catch (const EMMMpegError&) {
    // Without the decoder library wave files still play; MPEG files are then refused.
    FMpeg.reset();
  }
  RawLink(FADPCM.get(), FPCM.get());
  RawLink(FPCM.get(), this);
}

TMMCustomAudioFile::~TMMCustomAudioFile() {
  Destroying();
  LinkADPCMInput(nullptr);
  FADPCM->SetOutputPort(nullptr, "");
  FPCM->SetInputPort(nullptr, "");
  FPCM->SetOutputPort(nullptr, "");
  SetInputPort(nullptr, "");
}

void TMMCustomAudioFile::Changed() {
  if (OnChange) OnChange(this);
}

void TMMCustomAudioFile::LinkADPCMInput(TMMDSPComponent* Reader) {
  TMMDSPComponent* former = FADPCM->GetInput();
  if (former == Reader) return;
  if (former != nullptr) former->SetOutputPort(nullptr, "");
  FADPCM->SetInputPort(nullptr, "");
  if (Reader != nullptr) RawLink(Reader, FADPCM.get());
  FADPCM->ChangePWaveFormat(Reader != nullptr ? Reader->PWaveFormat() : nullptr);
}

// Loading --------------------------------------------------------------------------------

TMMAudioFileType TMMCustomAudioFile::FileType() const {
  return FMpeg != nullptr && !FMpeg->Empty() ? ftMpeg : ftWave;
}

std::string TMMCustomAudioFile::GetFileName() const {
  return FileType() == ftMpeg ? FMpeg->FileName() : FWaveFile->Wave()->FileName();
}

bool TMMCustomAudioFile::Empty() const {
  return FWaveFile->Wave()->Empty() && (FMpeg == nullptr || FMpeg->Empty());
}

void TMMCustomAudioFile::SetMpegTrailingHeader(int32_t Value) {
  if (FMpeg != nullptr) FMpeg->SetTrailingHeader(Value);
}

void TMMCustomAudioFile::SetDecodeCallback(TMpegDecodeCallback Callback, uintptr_t User) {
  FDecodeCallback = Callback;
  FDecodeUser = User;
  if (FMpeg != nullptr) FMpeg->SetDecodeCallback(Callback, User);
}

void TMMCustomAudioFile::FreeFile() {
  LinkADPCMInput(nullptr);
  if (FMpeg != nullptr && !FMpeg->Empty()) FMpeg->Mpeg().FreeMpeg();
  if (!FWaveFile->Wave()->Empty()) FWaveFile->Wave()->FreeWave();
  FBytesDelivered = FBytesToDeliver = FStartOffset = 0;
  FFileLength = FPlayLength = 0;
  FFadeInDuration = FFadeOutDuration = FFadeOutPosition = 0;
  FFadeOutFollowsLength = true;
  FPendingSeek = -1;
}

void TMMCustomAudioFile::SetFileName(const std::string& Name) {
  if (Name == GetFileName() && !Empty()) return;
  FreeFile();
  if (Name.empty() || !AudioFileNameMayExist(Name)) return;
  if (FMpeg != nullptr && IsMpegFileEx(Name, FDecodeCallback, FDecodeUser)) {
    LoadMpeg(Name);
  } else if (!wioIsWaveFile(Name.c_str(), wioFile)) {
    LinkADPCMInput(nullptr);
    throw EMMAudioError(kNotAValidAudiofile);
  } else {
    LoadWave(Name);
  }
  FStartOffset = 0;
  FPlayLength = FFadeOutPosition = FFileLength;
}

void TMMCustomAudioFile::LoadMpeg(const std::string& Name) {
  FMpeg->SetFileName(Name);
  FFileLength = FMpeg->Time();
  FADPCM->SetEnabled(false);
  LinkADPCMInput(FMpeg.get());
}

void TMMCustomAudioFile::LoadWave(const std::string& Name) {
  TMMWave* wave = FWaveFile->Wave();
  wave->SetFileName(Name);
  FFileLength = wave->DataSize();
  const PWaveFormatEx format = wave->PWaveFormat();
  FADPCM->SetEnabled(format != nullptr && (format->wFormatTag == WAVE_FORMAT_PCM || IsStageADPCM(format)));
  LinkADPCMInput(FWaveFile.get());
}

PWaveFormatEx TMMCustomAudioFile::SourceFormat() const {
  if (FileType() == ftMpeg) return FMpeg->Mpeg().PWaveFormat();
  return FWaveFile->Wave()->PWaveFormat();
}

// Position, length and fades ---------------------------------------------------------------

double TMMCustomAudioFile::MsPerFrame() const {
  return FMpeg != nullptr ? FMpeg->GetFileInfo().TimePerFrame : 0.0;
}

int32_t TMMCustomAudioFile::Position() const {
  if (FStartedFile && FPWaveFormat != nullptr) return FStartOffset + wioBytesToTime(FPWaveFormat, FBytesDelivered);
  if (Empty()) return 0;
  if (FileType() == ftMpeg) return static_cast<int32_t>(std::lround(FMpeg->Position() * MsPerFrame()));
  return Max(FWaveFile->Wave()->Position(), 0);
}

void TMMCustomAudioFile::SeekReader(int32_t Ms) {
  if (FileType() == ftMpeg) {
    const double perFrame = MsPerFrame();
    FMpeg->SetPosition(perFrame > 0 ? static_cast<int32_t>(std::lround(Ms / perFrame)) : 0);
  } else {
    FWaveFile->Wave()->SetPosition(Ms);
  }
}

void TMMCustomAudioFile::SetPosition(int32_t Ms) {
  if (Empty()) return;
  Ms = MinMax(Ms, 0, FPlayLength);
  std::lock_guard<std::recursive_mutex> guard(FLock);
  SeekReader(Ms);
  if (!FStartedFile) {
    // The readers go back to where they were opened when they start; the seek is redone then.
    FPendingSeek = Ms;
    return;
  }
  ResetConverters();
  StartBookkeeping(Ms);
}

void TMMCustomAudioFile::ResetConverters() {
  FADPCM->Reseting();
  FPCM->Reseting();
}

void TMMCustomAudioFile::StartBookkeeping(int32_t AtMs) {
  FEndOfData = FFillerSent = false;
  FBytesDelivered = 0;
  FStartOffset = AtMs;
  FBytesToDeliver = FPWaveFormat != nullptr ? wioTimeToBytes(FPWaveFormat, Max(FPlayLength - AtMs, 0)) : 0;
  InitFadeListLocked();
}

void TMMCustomAudioFile::SetPlaylength(int32_t Ms) {
  if (FStartedFile) return;
  FPlayLength = MinMax(Ms, 0, FFileLength);
  SetFadeParams(FFadeInDuration, FFadeOutDuration, FFadeOutPosition);
}

void TMMCustomAudioFile::SetFadeOutPosition(int32_t Ms) {
  FFadeOutFollowsLength = Ms < 0;
  SetFadeParams(FFadeInDuration, FFadeOutDuration, Ms);
}

void TMMCustomAudioFile::SetFadeParams(int32_t FadeIn, int32_t FadeOut, int32_t FadeOutPos) {
  FFadeInDuration = Max(FadeIn, 0);
  FFadeOutDuration = Max(FadeOut, 0);
  if (FFadeOutFollowsLength) {
    FFadeOutPosition = Max(FPlayLength - FFadeOutDuration, FFadeInDuration);
  } else {
    FFadeOutPosition = Max(Min(FadeOutPos, FPlayLength - 1), FFadeInDuration);
  }
  if (FStartedFile) InitFadeList();
}

void TMMCustomAudioFile::InitFadeList() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  InitFadeListLocked();
}

void TMMCustomAudioFile::InitFadeListLocked() {
  FFadeList.Clear();
  const PWaveFormatEx format = FPWaveFormat;
  if (Empty() || format == nullptr || format->nAvgBytesPerSec == 0 || format->nBlockAlign == 0) return;
  const int32_t fadeOutStart = Max(Min(FFadeOutPosition, FPlayLength - 1), 1);
  const int32_t fadeInEnd = Max(Min(FFadeInDuration, fadeOutStart - 1), 0);
  FFadeOutPending = fadeOutStart < FPlayLength - 1;
  const auto add = [&](int32_t Ms, int32_t Gain) {
    FFadeList.Add(SplitPanning(wioTimeToBytes(format, Ms), Gain, FPanning));
  };
  add(0, 0);
  if (FStartOffset > 0) add(FStartOffset, 0);
  add(FStartOffset + fadeInEnd + 1, FVolume);
  add(fadeOutStart, FVolume);
  add(fadeOutStart + FFadeOutDuration, 0);
  add(FFileLength + kFadeTailMs, 0);
  FFadeList.Sort();
  FFadeList.SetPosition(wioTimeToBytes(format, Position()));
}

void TMMCustomAudioFile::FadeOut(int32_t Ms) {
  if (!FStartedFile) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  const PWaveFormatEx format = FPWaveFormat;
  FFillerByte = format != nullptr && format->wBitsPerSample == 8 ? 127 : 0;
  if (!FFadingOut) {
    FSavedFadeOutPosition = FFadeOutPosition;
    FSavedFadeOutDuration = FFadeOutDuration;
  }
  FFadingOut = true;
  const int32_t position = Position();
  FFadeOutPosition = position;
  FFadeOutDuration = Max(Min(Ms, FPlayLength - position), 0);
  InitFadeListLocked();
}

void TMMCustomAudioFile::RestoreFadeOut() {
  if (!FFadingOut) return;
  FFadingOut = false;
  FFadeOutPosition = FSavedFadeOutPosition;
  FFadeOutDuration = FSavedFadeOutDuration;
}

void TMMCustomAudioFile::SetVolume(int32_t Value) {
  FVolume = MinMax(Value, 0, 32768);
  if (FStartedFile) InitFadeList();
}

void TMMCustomAudioFile::SetPanning(int32_t Value) {
  FPanning = MinMax(Value, -32768, 32768);
  if (FStartedFile) InitFadeList();
}

// Queries ----------------------------------------------------------------------------------

int32_t TMMCustomAudioFile::SampleRate() const {
  if (Empty()) return 0;
  if (FileType() == ftMpeg) return FMpeg->PlayBackRate();
  return static_cast<int32_t>(FWaveFile->Wave()->SampleRate());
}

int32_t TMMCustomAudioFile::Channels() const {
  return !Empty() && FPWaveFormat != nullptr ? FPWaveFormat->nChannels : 0;
}

int32_t TMMCustomAudioFile::BitRate() const { return FileType() == ftMpeg ? FMpeg->BitRate() : 0; }

int32_t TMMCustomAudioFile::Layer() const { return FileType() == ftMpeg ? FMpeg->Layer() : 0; }

TMMMode TMMCustomAudioFile::ChannelMode() const {
  if (Empty()) return mMono;
  if (FileType() == ftWave) return FWaveFile->Wave()->Mode();
  const TSampleMode mode = FMpeg->Mode();
  return mode == smStereo || mode == smJointStereo ? mStereo : mMono;
}

int32_t TMMCustomAudioFile::GetOptimalReadSize() const {
  if (Empty()) return 0;
  if (FileType() == ftMpeg) return FMpeg->BytesPerFrame();
  const PWaveFormatEx format = FWaveFile->Wave()->PWaveFormat();
  return format != nullptr ? format->nBlockAlign : 0;
}

void TMMCustomAudioFile::ScanFile(bool Full, uint32_t Count, TMpegProgressCallback Progress) {
  if (FileType() != ftMpeg) return;
  FMpeg->ScanFile(Full, Count, Progress);
  FFileLength = FPlayLength = FFadeOutPosition = FMpeg->Time();
}

bool TMMCustomAudioFile::ReadID3Tag(TTAGInfo& Info) const {
  return FileType() == ftMpeg && FMpeg->ReadID3Tag(Info);
}

// Life cycle -------------------------------------------------------------------------------

void TMMCustomAudioFile::Opened() {
  if (FOpenedFile) return;
  FEndOfData = FFillerSent = false;
  FFillerByte = 0;
  TMMDSPComponent::Opened();
  FOpenedFile = true;
}

void TMMCustomAudioFile::Closed() {
  if (FStartedFile) Stopped();
  FEndOfData = FFillerSent = true;
  FOpenedFile = false;
  TMMDSPComponent::Closed();
}

void TMMCustomAudioFile::Started() {
  if (!FOpenedFile || FStartedFile || Empty()) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (FPendingSeek >= 0) SeekReader(FPendingSeek);
  const int32_t at = FPendingSeek >= 0 ? FPendingSeek : Position();
  FPendingSeek = -1;
  TMMDSPComponent::Started();
  FStartedFile = true;
  StartBookkeeping(at);
}

void TMMCustomAudioFile::Stopped() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (FStartedFile) FPendingSeek = Position();
  FStartedFile = false;
  FEndOfData = FFillerSent = true;
  RestoreFadeOut();
  TMMDSPComponent::Stopped();
}

void TMMCustomAudioFile::Reseting() {
  if (!FStartedFile) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  RestoreFadeOut();
  StartBookkeeping(Position());
}

// Delivery ---------------------------------------------------------------------------------

void TMMCustomAudioFile::DeliverFiller(PWaveHdr Header) {
  const int32_t n = Min(kFillerBytes, static_cast<int32_t>(Header->dwBufferLength));
  GlobalFillMem(Header->lpData, n, FFillerByte);
  Header->dwBytesRecorded = static_cast<uint32_t>(n);
  FFillerSent = true;
}

void TMMCustomAudioFile::EndOfData(PMMWaveHdr Header, bool& MoreBuffers) {
  MoreBuffers = false;
  FEndOfData = true;
  if (FFadingOut || Header->dwLooping == 0) return;
  if (Header->dwLoopCount > 0) --Header->dwLoopsLeft;
  if (Header->dwLoopCount != 0 && Header->dwLoopsLeft < 0) return;
  SetPosition(0);
  FStartOffset = 0;
  MoreBuffers = true;
  FEndOfData = false;
}

void TMMCustomAudioFile::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  if (!FOpenedFile || !FStartedFile) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  PMMWaveHdr header = AsMMWaveHdr(lpWaveHdr);
  header->dwBytesRecorded = 0;
  if (!FEnabled) {
    GlobalFillMem(header->lpData, static_cast<int32_t>(header->dwBufferLength), FWaveFile->SilenceByte());
    header->dwBytesRecorded = header->dwBufferLength;
    MoreBuffers = true;
    return;
  }
  int32_t wanted = static_cast<int32_t>(header->dwBufferLength);
  if (FPlayLength < FFileLength) wanted = Min(wanted, FBytesToDeliver - FBytesDelivered);
  bool more = false;
  if (wanted >= 1 && !FEndOfData) {
    const bool looping = header->dwLooping != 0;
    const uint32_t length = header->dwBufferLength;
    header->dwLooping = 0;
    header->dwBufferLength = static_cast<uint32_t>(wanted);
    TMMDSPComponent::BufferLoad(header, more);
    header->dwLooping = looping ? -1 : 0;
    header->dwBufferLength = length;
    const int32_t count = static_cast<int32_t>(header->dwBytesRecorded);
    FBytesDelivered += count;
    pcmVolumeFade(FPWaveFormat, header->lpData, count, FFadeList);
  }
  MoreBuffers = more;
  if (header->dwBytesRecorded > 0 && more) {
    if (!FFadeOutPending || Position() < FFadeOutPosition + FFadeOutDuration) return;
  }
  EndOfData(header, MoreBuffers);
  if (header->dwBytesRecorded < 1 && !FFillerSent) DeliverFiller(header);
}

// Use without a chain ----------------------------------------------------------------------

void TMMCustomAudioFile::WalkInternal(TStep Step, int32_t BufferSize) {
  TMMDSPComponent* first = FADPCM->GetInput() != nullptr ? FADPCM->GetInput() : FADPCM.get();
  for (TMMDSPComponent* c = first; c != nullptr && c != this; c = c->GetOutput()) {
    if (BufferSize > 0) c->SetBufferSize(BufferSize);
    (c->*Step)();
  }
  if (BufferSize > 0) SetBufferSize(BufferSize);
  (this->*Step)();
}

void TMMCustomAudioFile::OpenFile(int32_t BufferSize) {
  if (FOpenedFile || !StandAlone()) return;
  WalkInternal(&TMMDSPComponent::Opened, Max(BufferSize, 1));
}

void TMMCustomAudioFile::CloseFile() {
  if (FOpenedFile && StandAlone()) WalkInternal(&TMMDSPComponent::Closed, 0);
}

void TMMCustomAudioFile::StartFile() {
  if (FOpenedFile && !FStartedFile && StandAlone()) WalkInternal(&TMMDSPComponent::Started, 0);
}

void TMMCustomAudioFile::StopFile() {
  if (FStartedFile && StandAlone()) WalkInternal(&TMMDSPComponent::Stopped, 0);
}

void TMMCustomAudioFile::ResetFile() {
  if (FOpenedFile && StandAlone()) WalkInternal(&TMMDSPComponent::Reseting, 0);
}

int32_t TMMCustomAudioFile::ReadFileData(void* Buffer, int32_t Bytes, bool& MoreBuffers) {
  MoreBuffers = false;
  if (!FOpenedFile || !FStartedFile || Buffer == nullptr || Bytes <= 0) return 0;
  TMMWaveHdr header{};
  header.lpData = static_cast<char*>(Buffer);
  header.dwBufferLength = static_cast<uint32_t>(Bytes);
  BufferLoad(&header, MoreBuffers);
  return static_cast<int32_t>(header.dwBytesRecorded);
}
