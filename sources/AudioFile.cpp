#include "sources/AudioFile.h"

#include <algorithm>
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
      FCodec(std::make_unique<TMMCodecFile>()),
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
  if (FMpeg != nullptr && !FMpeg->Empty()) return ftMpeg;
  return FCodec->Empty() ? ftWave : ftCodec;
}

std::string TMMCustomAudioFile::GetFileName() const {
  switch (FileType()) {
    case ftMpeg: return FMpeg->FileName();
    case ftCodec: return FCodec->FileName();
    default: return FWaveFile->Wave()->FileName();
  }
}

bool TMMCustomAudioFile::Empty() const {
  return FWaveFile->Wave()->Empty() && (FMpeg == nullptr || FMpeg->Empty()) && FCodec->Empty();
}

void TMMCustomAudioFile::SetMpegTrailingHeader(int32_t Value) {
  if (FMpeg != nullptr) FMpeg->SetTrailingHeader(Value);
}

void TMMCustomAudioFile::SetDecodeCallback(TMpegDecodeCallback Callback, uintptr_t User) {
  FDecodeCallback = Callback;
  FDecodeUser = User;
  if (FMpeg != nullptr) FMpeg->SetDecodeCallback(Callback, User);
}

// The reader that holds the file is closed before it leaves the chain, so that it opens its
// next file afresh.
void TMMCustomAudioFile::ReleaseReaders() {
  TMMDSPComponent* reader = FADPCM->GetInput();
  if (reader != nullptr && reader->IsOpen()) {
    reader->Stopped();
    reader->Closed();
  }
  LinkADPCMInput(nullptr);
  if (FMpeg != nullptr && !FMpeg->Empty()) FMpeg->Mpeg().FreeMpeg();
  if (!FWaveFile->Wave()->Empty()) FWaveFile->Wave()->FreeWave();
  if (!FCodec->Empty()) FCodec->SetFileName("");
}

void TMMCustomAudioFile::FreeFile() {
  ReleaseReaders();
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FBytesDelivered = FBytesToDeliver = FStartFrame = 0;
  FFileRate = 0;
  FFileFrames = FPlayFrames = 0;
  FPlayFollowsFile = true;
  FFadeInDuration = FFadeOutDuration = FFadeOutPosition = 0;
  FFadeOutFollowsLength = true;
  FPendingSeek = -1;
}

// The chain may still hold the file when it is changed or freed (the player frees it before
// it closes the output). Pulls are held off first: one that runs is waited for, and one that
// comes while the readers change ends the data without touching them. The change itself runs
// outside the lock, as the format it changes may close the output, which waits for its worker.
void TMMCustomAudioFile::SetFileName(const std::string& Name) {
  if (Name == GetFileName() && !Empty()) return;
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FReleasing = true;
  }
  struct TLetPullsIn {
    TMMCustomAudioFile& File;
    ~TLetPullsIn() {
      std::lock_guard<std::recursive_mutex> guard(File.FLock);
      File.FReleasing = false;
    }
  } letPullsIn{*this};
  FreeFile();
  if (Name.empty() || !AudioFileNameMayExist(Name)) return;
  FRefusalReason.clear();
  if (FMpeg != nullptr && IsMpegFileEx(Name, FDecodeCallback, FDecodeUser)) {
    LoadMpeg(Name);
  } else if (wioIsWaveFile(Name.c_str(), wioFile)) {
    LoadWave(Name);
  } else {
    LoadCodec(Name);
  }
  FStartFrame = 0;
  FPlayFrames = FFileFrames.load();
  FFadeOutPosition = FileLength();
}

void TMMCustomAudioFile::LoadMpeg(const std::string& Name) {
  FMpeg->SetFileName(Name);
  FFileRate = FMpeg->PlayBackRate();
  FFileFrames = static_cast<int64_t>(FMpeg->Frames()) * FMpeg->SamplesPerFrame();
  FADPCM->SetEnabled(false);
  LinkADPCMInput(FMpeg.get());
}

// Every other format, recognised by its content. What the codec reader found wrong is kept for
// whoever shows the error; the error itself says what it always said of a file that is no audio.
void TMMCustomAudioFile::LoadCodec(const std::string& Name) {
  try {
    FCodec->SetFileName(Name);
  } catch (const EMMError& Error) {
    FRefusalReason = Error.what();
    LinkADPCMInput(nullptr);
    throw EMMAudioError(kNotAValidAudiofile);
  }
  FFileRate = FCodec->Info().SampleRate;
  FFileFrames = FCodec->LengthSamples();
  FADPCM->SetEnabled(false);
  LinkADPCMInput(FCodec.get());
}

void TMMCustomAudioFile::LoadWave(const std::string& Name) {
  TMMWave* wave = FWaveFile->Wave();
  wave->SetFileName(Name);
  FFileRate = static_cast<int32_t>(wave->SampleRate());
  FFileFrames = wave->PWaveIOCB() != nullptr ? wave->PWaveIOCB()->TotalSamples : 0;
  const PWaveFormatEx format = wave->PWaveFormat();
  FADPCM->SetEnabled(format != nullptr && (format->wFormatTag == WAVE_FORMAT_PCM || IsStageADPCM(format)));
  LinkADPCMInput(FWaveFile.get());
}

PWaveFormatEx TMMCustomAudioFile::SourceFormat() const {
  switch (FileType()) {
    case ftMpeg: return FMpeg->Mpeg().PWaveFormat();
    case ftCodec: return FCodec->PWaveFormat();
    default: return FWaveFile->Wave()->PWaveFormat();
  }
}

// Position, length and fades ---------------------------------------------------------------

double TMMCustomAudioFile::MsPerFrame() const {
  return FMpeg != nullptr ? FMpeg->GetFileInfo().TimePerFrame : 0.0;
}

int64_t TMMCustomAudioFile::MsToFrames(int32_t Ms) const {
  return (static_cast<int64_t>(Ms) * FFileRate + 500) / 1000;
}

int32_t TMMCustomAudioFile::FramesToMs(int64_t Frames) const {
  if (FFileRate <= 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>((Frames * 1000 + FFileRate / 2) / FFileRate, INT32_MAX));
}

// Bytes of the delivered format that Frames of the file become.
int64_t TMMCustomAudioFile::FramesToBytes(int64_t Frames) const {
  const PWaveFormatEx format = FPWaveFormat;
  if (format == nullptr || FFileRate <= 0) return 0;
  const int64_t delivered = format->nSamplesPerSec == static_cast<uint32_t>(FFileRate)
                                ? Frames
                                : Frames * static_cast<int64_t>(format->nSamplesPerSec) / FFileRate;
  return delivered * format->nBlockAlign;
}

// Frames of the file that Bytes of the delivered format stand for.
int64_t TMMCustomAudioFile::BytesToFrames(int64_t Bytes) const {
  const PWaveFormatEx format = FPWaveFormat;
  if (format == nullptr || format->nBlockAlign == 0 || format->nSamplesPerSec == 0) return 0;
  const int64_t delivered = Bytes / format->nBlockAlign;
  return format->nSamplesPerSec == static_cast<uint32_t>(FFileRate)
             ? delivered
             : delivered * FFileRate / static_cast<int64_t>(format->nSamplesPerSec);
}

// The frame of the file the next delivered byte belongs to, while started.
int64_t TMMCustomAudioFile::CurrentFrame() const { return FStartFrame + BytesToFrames(FBytesDelivered); }

// Where the reader stands while not started.
int64_t TMMCustomAudioFile::ReaderFrame() const {
  if (Empty()) return 0;
  switch (FileType()) {
    case ftMpeg: return static_cast<int64_t>(FMpeg->Position()) * FMpeg->SamplesPerFrame();
    case ftCodec: return FCodec->PositionSamples();
    default: return Max(FWaveFile->Wave()->PositionSamples(), 0);
  }
}

int64_t TMMCustomAudioFile::PositionFrames() const {
  return FStartedFile && FPWaveFormat != nullptr ? CurrentFrame() : ReaderFrame();
}

int32_t TMMCustomAudioFile::Position() const { return FramesToMs(PositionFrames()); }

// Seeks the reader and answers the frame it stands at: an MPEG reader stops at frames.
int64_t TMMCustomAudioFile::SeekReader(int64_t Frame) {
  if (FileType() == ftMpeg) {
    const int64_t perFrame = FMpeg->SamplesPerFrame();
    FMpeg->SetPosition(perFrame > 0 ? static_cast<int32_t>(std::min<int64_t>((Frame + perFrame / 2) / perFrame, INT32_MAX)) : 0);
  } else if (FileType() == ftCodec) {
    FCodec->SetPositionSamples(Frame);
  } else {
    FWaveFile->Wave()->SetPositionSamples(static_cast<int32_t>(std::min<int64_t>(Frame, INT32_MAX)));
  }
  return std::min(ReaderFrame(), FPlayFrames.load());
}

void TMMCustomAudioFile::SetPosition(int32_t Ms) { SetPositionFrames(MsToFrames(MinMax(Ms, 0, Playlength()))); }

void TMMCustomAudioFile::SetPositionFrames(int64_t Frame) {
  if (Empty()) return;
  Frame = std::clamp<int64_t>(Frame, 0, FPlayFrames);
  std::lock_guard<std::recursive_mutex> guard(FLock);
  const int64_t frame = SeekReader(Frame);
  if (!FStartedFile) {
    // The readers go back to where they were opened when they start; the seek is redone then.
    FPendingSeek = Frame;
    return;
  }
  ResetConverters();
  StartBookkeeping(frame);
}

void TMMCustomAudioFile::ResetConverters() {
  FADPCM->Reseting();
  FPCM->Reseting();
}

void TMMCustomAudioFile::StartBookkeeping(int64_t AtFrame) {
  FEndOfData = FFillerSent = false;
  FBytesDelivered = 0;
  FStartFrame = AtFrame;
  FBytesToDeliver = FramesToBytes(std::max<int64_t>(FPlayFrames - AtFrame, 0));
  InitFadeListLocked();
}

void TMMCustomAudioFile::SetPlaylength(int32_t Ms) {
  if (FStartedFile) return;
  SetPlayFrames(Ms >= FileLength() ? FFileFrames.load() : MsToFrames(Max(Ms, 0)));
}

void TMMCustomAudioFile::SetPlayFrames(int64_t Frames) {
  if (FStartedFile) return;
  FPlayFollowsFile = Frames >= FFileFrames;
  FPlayFrames = FPlayFollowsFile ? FFileFrames.load() : std::max<int64_t>(Frames, 0);
  SetFadeParams(FFadeInDuration, FFadeOutDuration, FFadeOutPosition);
}

// Decoding went on past the length the file was loaded with (an MPEG or codec file's length is
// the reader's best knowledge until the frames are decoded): the audio plays, and the length
// follows it.
void TMMCustomAudioFile::ExtendLength(int64_t Frames) {
  FFileFrames = Frames;
  if (!FPlayFollowsFile) return;
  FPlayFrames = Frames;
  FBytesToDeliver = FramesToBytes(FPlayFrames - FStartFrame);
  if (FFadeOutFollowsLength) FFadeOutPosition = Max(Playlength() - FFadeOutDuration, FFadeInDuration);
  InitFadeListLocked();
}

void TMMCustomAudioFile::SetFadeOutPosition(int32_t Ms) {
  FFadeOutFollowsLength = Ms < 0;
  SetFadeParams(FFadeInDuration, FFadeOutDuration, Ms);
}

void TMMCustomAudioFile::SetFadeParams(int32_t FadeIn, int32_t FadeOut, int32_t FadeOutPos) {
  FFadeInDuration = Max(FadeIn, 0);
  FFadeOutDuration = Max(FadeOut, 0);
  if (FFadeOutFollowsLength) {
    FFadeOutPosition = Max(Playlength() - FFadeOutDuration, FFadeInDuration);
  } else {
    FFadeOutPosition = Max(Min(FadeOutPos, Playlength() - 1), FFadeInDuration);
  }
  if (FStartedFile) InitFadeList();
}

// Where the fall to silence starts, in frames: at the play length's end less the fade-out
// when the position follows the length, so a file without a fade-out keeps its last sample.
int64_t TMMCustomAudioFile::FadeOutStartFrame() const {
  if (FFadingOut) return FFadeOutFrame;
  const int64_t fadeIn = MsToFrames(FFadeInDuration);
  const int64_t playEnd = FPlayFrames;
  if (FFadeOutFollowsLength) return std::max(playEnd - MsToFrames(FFadeOutDuration), fadeIn);
  return std::max(std::min(MsToFrames(FFadeOutPosition), playEnd), fadeIn);
}

void TMMCustomAudioFile::InitFadeList() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  InitFadeListLocked();
}

// The points lie at whole frames of the delivered format, so the envelope starts and ends at
// exact samples: silence at 0 and at the start, the rise over the fade-in and one millisecond
// more, the fall from the fade-out start over the fade-out, silence after the play length.
void TMMCustomAudioFile::InitFadeListLocked() {
  FFadeList.Clear();
  const PWaveFormatEx format = FPWaveFormat;
  if (Empty() || format == nullptr || format->nAvgBytesPerSec == 0 || format->nBlockAlign == 0) return;
  const int64_t oneMs = std::max<int64_t>(MsToFrames(1), 1);
  const int64_t fadeOutStart = std::clamp<int64_t>(FadeOutStartFrame(), 1, std::max<int64_t>(FPlayFrames.load(), 1));
  const int64_t fadeInEnd = std::clamp<int64_t>(MsToFrames(FFadeInDuration), 0, std::max<int64_t>(fadeOutStart - oneMs, 0));
  const int64_t fadeOutEnd = fadeOutStart + MsToFrames(FFadeOutDuration);
  FFadeOutPending = fadeOutStart < FPlayFrames;
  const auto add = [&](int64_t Frame, int32_t Gain) {
    const int64_t bytes = std::min<int64_t>(FramesToBytes(Frame), INT32_MAX - format->nBlockAlign);
    FFadeList.Add(SplitPanning(static_cast<int32_t>(bytes), Gain, FPanning));
  };
  add(0, 0);
  if (FStartFrame > 0) add(FStartFrame, 0);
  add(FStartFrame + fadeInEnd + oneMs, FVolume);
  add(fadeOutStart, FVolume);
  add(fadeOutEnd, 0);
  add(std::max(FFileFrames.load(), FPlayFrames.load()) + MsToFrames(kFadeTailMs), 0);
  FFadeList.Sort();
  FFadeList.SetPosition(static_cast<int32_t>(std::min<int64_t>(FramesToBytes(FStartFrame) + FBytesDelivered, INT32_MAX)));
}

void TMMCustomAudioFile::FadeOut(int32_t Ms) {
  if (!FStartedFile) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (!FFadingOut) {
    FSavedFadeOutPosition = FFadeOutPosition;
    FSavedFadeOutDuration = FFadeOutDuration;
  }
  FFadingOut = true;
  FFadeOutFrame = CurrentFrame();
  const int32_t position = Position();
  FFadeOutPosition = position;
  FFadeOutDuration = Max(Min(Ms, Playlength() - position), 0);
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
  switch (FileType()) {
    case ftMpeg: return FMpeg->PlayBackRate();
    case ftCodec: return FCodec->Info().SampleRate;
    default: return static_cast<int32_t>(FWaveFile->Wave()->SampleRate());
  }
}

int32_t TMMCustomAudioFile::Channels() const {
  return !Empty() && FPWaveFormat != nullptr ? FPWaveFormat->nChannels : 0;
}

// In kbit/s; a codec file's is its average.
int32_t TMMCustomAudioFile::BitRate() const {
  switch (FileType()) {
    case ftMpeg: return FMpeg->BitRate();
    case ftCodec: return (FCodec->Info().BitRate + 500) / 1000;
    default: return 0;
  }
}

int32_t TMMCustomAudioFile::Layer() const { return FileType() == ftMpeg ? FMpeg->Layer() : 0; }

TMMMode TMMCustomAudioFile::ChannelMode() const {
  if (Empty()) return mMono;
  if (FileType() == ftWave) return FWaveFile->Wave()->Mode();
  if (FileType() == ftCodec) return FCodec->Info().Channels == 1 ? mMono : mStereo;
  const TSampleMode mode = FMpeg->Mode();
  return mode == smStereo || mode == smJointStereo ? mStereo : mMono;
}

int32_t TMMCustomAudioFile::GetOptimalReadSize() const {
  if (Empty()) return 0;
  if (FileType() == ftMpeg) return FMpeg->BytesPerFrame();
  const PWaveFormatEx format = SourceFormat();
  return format != nullptr ? format->nBlockAlign : 0;
}

void TMMCustomAudioFile::ScanFile(bool Full, uint32_t Count, TMpegProgressCallback Progress) {
  if (FileType() != ftMpeg) return;
  FMpeg->ScanFile(Full, Count, Progress);
  FFileFrames = FPlayFrames = static_cast<int64_t>(FMpeg->Frames()) * FMpeg->SamplesPerFrame();
  FPlayFollowsFile = true;
  FFadeOutPosition = FileLength();
}

bool TMMCustomAudioFile::ReadID3Tag(TTAGInfo& Info) const {
  return FileType() == ftMpeg && FMpeg->ReadID3Tag(Info);
}

// Life cycle -------------------------------------------------------------------------------

void TMMCustomAudioFile::Opened() {
  if (FOpenedFile) return;
  FEndOfData = FFillerSent = false;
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
  const int64_t at = FPendingSeek >= 0 ? SeekReader(FPendingSeek) : ReaderFrame();
  FPendingSeek = -1;
  TMMDSPComponent::Started();
  FStartedFile = true;
  StartBookkeeping(at);
}

void TMMCustomAudioFile::Stopped() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (FStartedFile) FPendingSeek = CurrentFrame();
  FStartedFile = false;
  FEndOfData = FFillerSent = true;
  RestoreFadeOut();
  TMMDSPComponent::Stopped();
}

void TMMCustomAudioFile::Reseting() {
  if (!FStartedFile) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  RestoreFadeOut();
  StartBookkeeping(CurrentFrame());
}

// Delivery ---------------------------------------------------------------------------------

// The filler is silence of the delivered format: 128 for unsigned 8-bit samples, whose 0 is
// full negative scale and would click.
void TMMCustomAudioFile::DeliverFiller(PWaveHdr Header) {
  const int32_t n = Min(kFillerBytes, static_cast<int32_t>(Header->dwBufferLength));
  const PWaveFormatEx format = FPWaveFormat;
  GlobalFillMem(Header->lpData, n, format != nullptr && format->wBitsPerSample == 8 ? 128 : 0);
  Header->dwBytesRecorded = static_cast<uint32_t>(n);
  FFillerSent = true;
}

void TMMCustomAudioFile::EndOfData(PMMWaveHdr Header, bool& MoreBuffers) {
  MoreBuffers = false;
  FEndOfData = true;
  if (FFadingOut || !TakeAnotherLoop(Header)) return;
  SetPosition(0);
  MoreBuffers = true;
  FEndOfData = false;
}

void TMMCustomAudioFile::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  if (!FOpenedFile || !FStartedFile) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  PMMWaveHdr header = AsMMWaveHdr(lpWaveHdr);
  header->dwBytesRecorded = 0;
  if (FReleasing) {
    MoreBuffers = false;
    return;
  }
  if (!FEnabled) {
    GlobalFillMem(header->lpData, static_cast<int32_t>(header->dwBufferLength), FWaveFile->SilenceByte());
    header->dwBytesRecorded = header->dwBufferLength;
    MoreBuffers = true;
    return;
  }
  int32_t wanted = static_cast<int32_t>(header->dwBufferLength);
  if (!FPlayFollowsFile) wanted = static_cast<int32_t>(std::min<int64_t>(wanted, FBytesToDeliver - FBytesDelivered));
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
    const int64_t endFrame = FStartFrame + BytesToFrames(FBytesDelivered + count);
    if (endFrame > FFileFrames && FileType() != ftWave) ExtendLength(endFrame);
    FBytesDelivered += count;
    pcmVolumeFade(FPWaveFormat, header->lpData, count, FFadeList);
  }
  MoreBuffers = more;
  // A play length short of the file ends in the buffer that reaches it, not with an empty
  // buffer and its filler after it: a stretch of a file (a cue track) ends at its last sample.
  const bool lengthReached = !FPlayFollowsFile && FBytesDelivered >= FBytesToDeliver;
  if (header->dwBytesRecorded > 0 && more && !lengthReached) {
    if (!FFadeOutPending || CurrentFrame() < FadeOutStartFrame() + MsToFrames(FFadeOutDuration)) return;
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
