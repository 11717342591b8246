#include "app/PlayerChain.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "dsp/Equalizer.h"
#include "dsp/FFTWindow.h"
#include "dsp/Volume.h"
#include "engine/Connector.h"
#include "engine/Errors.h"
#include "engine/MMWaveOut.h"
#include "engine/RingBuffer.h"
#include "platform/msgloop/MessageQueue.h"
#include "playlist/CueItem.h"
#include "sources/AudioFile.h"
#include "sources/CDReader.h"
#include "sources/PCMConverter.h"

namespace {

// Posted to the chain's own window by events met on a worker thread; each carries the run of
// the output it belongs to.
constexpr uint32_t kOutputFailed = 0x8101;
constexpr uint32_t kOutputStarted = 0x8102;
constexpr uint32_t kOutputStopped = 0x8103;

}  // namespace

struct TPlayerChain::TParts {
  TMMAudioFile AudioFile;
  TMMPCMConverter PCMConverter;
  TMMEqualizer EQ;
  TMMVolume TrackVolume;
  TMMWaveOut WaveOut;
  TMMConnector Connector;
  // None when the CD library cannot be loaded: files still play.
  std::unique_ptr<TMMCDReader> CDReader;
  TMMRingBuffer RingBuffer;
  // Main thread only, but for Run and the window's handle, which workers read to post.
  std::unique_ptr<THiddenWindow> Window;
  int CallDepth = 0;  // calls through the chain running now (they nest through the events)
  bool Failed = false;
  std::string Failure;
  bool Reporting = false;
  std::string LastError;
  // What SetFileName was given (a cue track's item name, not its audio file), and where in the
  // file the song starts: positions and lengths are the song's, from its first sample.
  std::string SongName;
  int64_t SongStartFrame = 0;
  // Changes with every start, stop and close: what a worker posted for an earlier run is moot.
  std::atomic<uint32_t> Run{0};
};

class TPlayerChain::TCallScope {
 public:
  explicit TCallScope(TParts& Parts) : FParts(Parts) { ++FParts.CallDepth; }
  ~TCallScope() { --FParts.CallDepth; }
  TCallScope(const TCallScope&) = delete;
  TCallScope& operator=(const TCallScope&) = delete;

 private:
  TParts& FParts;
};

TPlayerChain::TPlayerChain() : F(std::make_unique<TParts>()) {
  F->PCMConverter.SetQuality(cqHigh);
  F->PCMConverter.SetSampleRate(22050);
  F->PCMConverter.SetBitLength(b16Bit);
  F->PCMConverter.SetRequired({rpBits});
  F->PCMConverter.SetAutoConvert(false);
  F->EQ.SetSampleRate(22050);
  F->EQ.SetFFTLen(128);
  F->EQ.SetWindow(fwGaussian);
  try {
    F->CDReader = std::make_unique<TMMCDReader>();
    F->CDReader->BeginLoading();
    F->CDReader->SetBlockCount(64);
    F->CDReader->SetCopyMode(cmBurst);
    F->CDReader->SetDeviceType(dtAUTO);
    F->CDReader->SetDeviceID(0);
    F->CDReader->Loaded();
    F->RingBuffer.SetInput(F->CDReader.get());
  } catch (const EMMError&) {
    F->CDReader.reset();
  }
  F->RingBuffer.SetBufferSize(8192);
  F->RingBuffer.SetNumBuffers(64);
  F->RingBuffer.SetQueueMode(qmRead);
  F->WaveOut.SetTimeFormat(tfMillisecond);
  F->WaveOut.SetCallBackMode(cmThread);
  F->WaveOut.SetBufferSize(32);
  F->WaveOut.SetNumBuffers(32);
  F->PCMConverter.SetInput(&F->AudioFile);
  F->PCMConverter.SetOutput(&F->EQ);
  F->EQ.SetInput(&F->PCMConverter);
  F->TrackVolume.SetInput(&F->EQ);
  F->WaveOut.SetInput(&F->TrackVolume);
  F->Connector.SetSpeed(4000);
  F->Connector.SetRealTime(false);
  F->Connector.SetAutoConvert(false);
  F->Connector.SetSynchronize(false);
  F->Connector.SetInput(&F->WaveOut);
  F->Window = std::make_unique<THiddenWindow>([this](TMessage& Message) { WindowProc(Message); });
  // The output raises start and stop on the main thread when it is called there; anything raised
  // on a worker is posted, so the window only ever hears of it on the main thread.
  F->WaveOut.OnStart = [this](TComponent*) {
    if (!IsMainThread()) PostMessage(F->Window->Handle(), kOutputStarted, F->Run);
    else if (OnStart) OnStart();
  };
  F->WaveOut.OnStop = [this](TComponent*) {
    if (!IsMainThread()) PostMessage(F->Window->Handle(), kOutputStopped, F->Run);
    else if (OnStop) OnStop();
  };
  F->WaveOut.OnError = [this](TComponent*) { OutputFailed(); };
}

TPlayerChain::~TPlayerChain() {
  F->WaveOut.OnStart = nullptr;
  F->WaveOut.OnStop = nullptr;
  F->WaveOut.OnError = nullptr;
  F->WaveOut.Close();  // stops first, waits for the refills and the worker, and never throws
  F->Window.reset();
}

void TPlayerChain::NextRun() { F->Run = F->Run + 1; }

// An error met inside a call through the chain is raised when that call returns; one met
// elsewhere (a refill on the worker, the output's own stop message) is posted for the main loop.
void TPlayerChain::OutputFailed() {
  if (IsMainThread() && F->CallDepth > 0) {
    F->Failed = true;
    return;
  }
  PostMessage(F->Window->Handle(), kOutputFailed, F->Run);
}

void TPlayerChain::WindowProc(TMessage& Message) {
  if (Message.WParam != F->Run) return;
  switch (Message.Msg) {
    case kOutputFailed: return Report("");
    case kOutputStarted: return OnStart ? OnStart() : void();
    case kOutputStopped: return OnStop ? OnStop() : void();
    default: return;
  }
}

void TPlayerChain::Report(const std::string& Why) {
  // The window answers an error by stopping and closing; a failure in there comes from the same
  // fault and is not raised again.
  if (F->Reporting) return;
  F->LastError = Why;
  if (!OnError) return;
  F->Reporting = true;
  try {
    OnError();
  } catch (...) {
    F->Reporting = false;
    throw;
  }
  F->Reporting = false;
}

std::string TPlayerChain::ErrorText() const { return F->LastError; }

bool TPlayerChain::Playing() const { return F->WaveOut.InState(wosPlay) && !F->WaveOut.InState(wosPause); }
bool TPlayerChain::Paused() const { return F->WaveOut.InState(wosPause); }
// Whatever fails in a call (an exception, or an error the output raised and handled itself)
// comes out as one OnError once the outermost call through the chain returns; nothing escapes
// into the window's handlers.
void TPlayerChain::Reported(const std::function<void()>& Call) {
  {
    TCallScope Scope(*F);
    try {
      Call();
    } catch (const std::exception& Error) {
      F->Failed = true;
      if (F->Failure.empty()) F->Failure = Error.what();
    } catch (...) {
      F->Failed = true;
    }
  }
  if (F->CallDepth > 0 || !std::exchange(F->Failed, false)) return;
  Report(std::exchange(F->Failure, std::string()));
}

void TPlayerChain::Start() {
  Reported([this] {
    NextRun();
    F->WaveOut.Start();
  });
}
void TPlayerChain::Pause() { Reported([this] { F->WaveOut.Pause(); }); }
void TPlayerChain::Restart() { Reported([this] { F->WaveOut.Restart(); }); }

// Both return once the device, its worker and every refill are done, so the next song's start
// finds the output closed. A device that failed to complete (a capture file that could not be
// finished) is reported: what was played may be lost.
void TPlayerChain::Stop() {
  Reported([this] {
    NextRun();
    F->WaveOut.Stop();
  });
}

void TPlayerChain::Close() {
  Reported([this] {
    NextRun();
    F->WaveOut.Close();
  });
}

int32_t TPlayerChain::OutputPosition() {
  int32_t Position = 0;
  Reported([&] { Position = F->WaveOut.Position(); });
  return Position;
}

void TPlayerChain::SetBuffers(int32_t Size, int32_t Count) {
  Reported([&] {
    F->WaveOut.SetBufferSize(Size);
    F->WaveOut.SetNumBuffers(Count);
  });
}
std::string TPlayerChain::FileName() const { return F->AudioFile.Empty() ? std::string() : F->SongName; }
void TPlayerChain::SetFileName(const std::string& Name) {
  // The file is exchanged only behind a closed output: freed under a running refill it would be
  // read after it is gone, and loaded into an open chain its own stages are never opened, so
  // the next start delivered one silent frame and ended (the player skipped the song).
  if (!F->WaveOut.InState(wosClose)) Close();
  F->SongName.clear();
  F->SongStartFrame = 0;
  const std::optional<TCueItemName> CueItem = ParseCueItemName(Name);
  TCueTrackRange Stretch;
  if (CueItem) {
    const TCueItemResult Cue = ResolveCueItem(Name);
    if (!Cue.Ok) throw EMMError(Cue.Error);
    Stretch = Cue.Range;
  }
  try {
    F->AudioFile.SetFileName(CueItem ? Stretch.AudioPath : Name);
  } catch (const EMMError&) {
    throw;
  } catch (const std::exception& Error) {
    throw EMMError(Error.what());
  }
  // The component leaves a file it cannot read unloaded.
  if (!Name.empty() && F->AudioFile.Empty()) throw EMMError(kNotAValidAudiofile);
  F->SongName = Name;
  if (CueItem) PlayStretch(Stretch);
}

// A cue track plays its stretch of the file: from its first sample to the next track's.
void TPlayerChain::PlayStretch(const TCueTrackRange& Stretch) {
  TMMAudioFile& File = F->AudioFile;
  if (Stretch.EndFrame != CueToFileEnd) File.SetPlayFrames(CueFrameToSample(Stretch.EndFrame, File.SampleRate()));
  F->SongStartFrame = std::min(CueFrameToSample(Stretch.StartFrame, File.SampleRate()), File.PlayFrames());
  File.SetPositionFrames(F->SongStartFrame);
}

int32_t TPlayerChain::SongStartMs() const {
  const int32_t Rate = F->AudioFile.SampleRate();
  return Rate > 0 ? static_cast<int32_t>(F->SongStartFrame * 1000 / Rate) : 0;
}
int32_t TPlayerChain::FilePosition() {
  int32_t Position = -1;
  Reported([&] { Position = F->AudioFile.Empty() ? -1 : std::max(F->AudioFile.Position() - SongStartMs(), 0); });
  return Position;
}

void TPlayerChain::SetFilePosition(int32_t Ms) { Reported([&] { F->AudioFile.SetPosition(SongStartMs() + Ms); }); }

int32_t TPlayerChain::PlayLength() {
  int32_t Length = 0;
  Reported([&] { Length = std::max(F->AudioFile.Playlength() - SongStartMs(), 0); });
  return Length;
}

// Re-linking notifies the output, which stops: it can fail like a stop.
void TPlayerChain::UseFileChain() {
  Reported([this] {
    F->PCMConverter.SetOutput(&F->EQ);
    F->EQ.SetInput(&F->PCMConverter);
  });
}

void TPlayerChain::UseCDChain() {
  Reported([this] {
    F->RingBuffer.SetOutput(&F->EQ);
    F->EQ.SetInput(&F->RingBuffer);
  });
}

bool TPlayerChain::EqualizerFedByConverter() const { return F->EQ.Input() == &F->PCMConverter; }
bool TPlayerChain::EqualizerFedByRingBuffer() const { return F->EQ.Input() == &F->RingBuffer; }

// The CD reader's failures (no drive, no disc, a drive gone) read as "no such thing".
std::string TPlayerChain::DriveLetter() const {
  try {
    return F->CDReader ? F->CDReader->DriveLetter() : "Invalid DeviceID";
  } catch (const EMMError&) {
    return "Invalid DeviceID";
  }
}

int TPlayerChain::DeviceID() const { return F->CDReader ? F->CDReader->DeviceID() : -1; }

void TPlayerChain::SetDeviceID(int Value) {
  if (!F->CDReader) return;
  try {
    F->CDReader->SetDeviceID(Value);
  } catch (const EMMError&) {
  }
}

bool TPlayerChain::ReadTOC() {
  try {
    return F->CDReader && F->CDReader->ReadTOC();
  } catch (const EMMError&) {
    return false;
  }
}

bool TPlayerChain::TrackInfo(int Index, TCDTrackInfo& Info) const {
  if (!F->CDReader || Index < 0 || Index >= F->CDReader->TrackCount()) return false;
  const TCDTrack& Track = F->CDReader->Track(Index);
  Info.Start = Track.Start;
  Info.Length = Track.Length;
  Info.Audio = Track.TrackType == ttAudio;
  return true;
}

void TPlayerChain::SetCopyParams(uint32_t StartMSF, uint32_t LengthMSF) {
  if (F->CDReader) Reported([&] { F->CDReader->SetCopyParams(StartMSF, LengthMSF); });
}

void TPlayerChain::CloseDevice() {
  if (!F->CDReader) return;
  try {
    F->CDReader->CloseDevice();
  } catch (const EMMError&) {
  }
}

TMMVolume& TPlayerChain::TrackVolume() { return F->TrackVolume; }
TMMEqualizer& TPlayerChain::EQ() { return F->EQ; }
void TPlayerChain::SetSpectrum(TMMDisplayFeed* Display) { F->Connector.SetSpectrum1(Display); }
