#include "app/PlayerChain.h"

#include "dsp/Equalizer.h"
#include "dsp/FFTWindow.h"
#include "dsp/Volume.h"
#include "engine/Connector.h"
#include "engine/Errors.h"
#include "engine/MMWaveOut.h"
#include "engine/RingBuffer.h"
#include "sources/AudioFile.h"
#include "sources/CDReader.h"
#include "sources/PCMConverter.h"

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
  int ErrorsRaised = 0;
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
  F->WaveOut.OnStart = [this](TComponent*) { if (OnStart) OnStart(); };
  F->WaveOut.OnStop = [this](TComponent*) { if (OnStop) OnStop(); };
  F->WaveOut.OnError = [this](TComponent*) {
    ++F->ErrorsRaised;
    if (OnError) OnError();
  };
}

TPlayerChain::~TPlayerChain() {
  F->WaveOut.OnStart = nullptr;
  F->WaveOut.OnStop = nullptr;
  F->WaveOut.OnError = nullptr;
  F->WaveOut.Stop();
  F->WaveOut.Close();
}

bool TPlayerChain::Playing() const { return F->WaveOut.InState(wosPlay) && !F->WaveOut.InState(wosPause); }
bool TPlayerChain::Paused() const { return F->WaveOut.InState(wosPause); }
// A failing device call is reported through the error event, once; nothing escapes into the
// window's handlers.
void TPlayerChain::Reported(const std::function<void()>& Call) {
  const int Before = F->ErrorsRaised;
  try {
    Call();
  } catch (const std::exception&) {
    if (F->ErrorsRaised == Before && OnError) OnError();
  }
}

void TPlayerChain::Start() { Reported([this] { F->WaveOut.Start(); }); }
void TPlayerChain::Pause() { Reported([this] { F->WaveOut.Pause(); }); }
void TPlayerChain::Restart() { Reported([this] { F->WaveOut.Restart(); }); }

// Stopping and closing are how the player recovers from errors: a failure there has nothing
// left to undo and is not reported again.
void TPlayerChain::Stop() {
  try {
    F->WaveOut.Stop();
  } catch (const std::exception&) {
  }
}

void TPlayerChain::Close() {
  try {
    F->WaveOut.Close();
  } catch (const std::exception&) {
  }
}
int32_t TPlayerChain::OutputPosition() { return F->WaveOut.Position(); }
void TPlayerChain::SetBuffers(int32_t Size, int32_t Count) {
  F->WaveOut.SetBufferSize(Size);
  F->WaveOut.SetNumBuffers(Count);
}
std::string TPlayerChain::FileName() const { return F->AudioFile.FileName(); }
void TPlayerChain::SetFileName(const std::string& Name) {
  try {
    F->AudioFile.SetFileName(Name);
  } catch (const EMMError&) {
    throw;
  } catch (const std::exception& Error) {
    throw EMMError(Error.what());
  }
  // The component leaves a file it cannot read unloaded.
  if (!Name.empty() && F->AudioFile.Empty()) throw EMMError(kNotAValidAudiofile);
}
int32_t TPlayerChain::FilePosition() { return F->AudioFile.Empty() ? -1 : F->AudioFile.Position(); }
void TPlayerChain::SetFilePosition(int32_t Ms) { F->AudioFile.SetPosition(Ms); }
int32_t TPlayerChain::PlayLength() { return F->AudioFile.Playlength(); }

void TPlayerChain::UseFileChain() {
  F->PCMConverter.SetOutput(&F->EQ);
  F->EQ.SetInput(&F->PCMConverter);
}

void TPlayerChain::UseCDChain() {
  F->RingBuffer.SetOutput(&F->EQ);
  F->EQ.SetInput(&F->RingBuffer);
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
