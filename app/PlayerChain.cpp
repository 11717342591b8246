#include "app/PlayerChain.h"

#include "dsp/Equalizer.h"
#include "dsp/FFTWindow.h"
#include "dsp/Volume.h"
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
  TMMCDReader CDReader;
  TMMRingBuffer RingBuffer;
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
  F->CDReader.SetBlockCount(64);
  F->CDReader.SetCopyMode(cmBurst);
  F->CDReader.SetDeviceType(dtAUTO);
  F->RingBuffer.SetBufferSize(8192);
  F->RingBuffer.SetNumBuffers(64);
  F->RingBuffer.SetQueueMode(qmRead);
  F->WaveOut.SetTimeFormat(tfMillisecond);
  F->WaveOut.SetCallBackMode(cmThread);
  F->WaveOut.SetBufferSize(32);
  F->WaveOut.SetNumBuffers(32);
  F->PCMConverter.SetInput(&F->AudioFile);
  F->RingBuffer.SetInput(&F->CDReader);
  F->PCMConverter.SetOutput(&F->EQ);
  F->EQ.SetInput(&F->PCMConverter);
  F->TrackVolume.SetInput(&F->EQ);
  F->WaveOut.SetInput(&F->TrackVolume);
  F->WaveOut.OnStart = [this](TComponent*) { if (OnStart) OnStart(); };
  F->WaveOut.OnStop = [this](TComponent*) { if (OnStop) OnStop(); };
  F->WaveOut.OnError = [this](TComponent*) { if (OnError) OnError(); };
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
void TPlayerChain::Start() { F->WaveOut.Start(); }
void TPlayerChain::Stop() { F->WaveOut.Stop(); }
void TPlayerChain::Close() { F->WaveOut.Close(); }
void TPlayerChain::Pause() { F->WaveOut.Pause(); }
void TPlayerChain::Restart() { F->WaveOut.Restart(); }
int32_t TPlayerChain::OutputPosition() { return F->WaveOut.Position(); }
void TPlayerChain::SetBuffers(int32_t Size, int32_t Count) {
  F->WaveOut.SetBufferSize(Size);
  F->WaveOut.SetNumBuffers(Count);
}
std::string TPlayerChain::FileName() const { return F->AudioFile.FileName(); }
void TPlayerChain::SetFileName(const std::string& Name) {
  F->AudioFile.SetFileName(Name);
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

std::string TPlayerChain::DriveLetter() const { return F->CDReader.DriveLetter(); }
int TPlayerChain::DeviceID() const { return F->CDReader.DeviceID(); }
void TPlayerChain::SetDeviceID(int Value) { F->CDReader.SetDeviceID(Value); }
bool TPlayerChain::ReadTOC() { return F->CDReader.ReadTOC(); }

bool TPlayerChain::TrackInfo(int Index, TCDTrackInfo& Info) const {
  if (Index < 0 || Index >= F->CDReader.TrackCount()) return false;
  const TCDTrack& Track = F->CDReader.Track(Index);
  Info.Start = Track.Start;
  Info.Length = Track.Length;
  Info.Audio = Track.TrackType == ttAudio;
  return true;
}

void TPlayerChain::SetCopyParams(uint32_t StartMSF, uint32_t LengthMSF) { F->CDReader.SetCopyParams(StartMSF, LengthMSF); }
void TPlayerChain::CloseDevice() { F->CDReader.CloseDevice(); }
TMMVolume& TPlayerChain::TrackVolume() { return F->TrackVolume; }
TMMEqualizer& TPlayerChain::EQ() { return F->EQ; }
