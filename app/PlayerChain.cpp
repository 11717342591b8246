#include "app/PlayerChain.h"

#include <filesystem>

#include "dsp/Equalizer.h"
#include "dsp/FFTWindow.h"
#include "dsp/Volume.h"
#include "engine/Errors.h"
#include "engine/RingBuffer.h"
#include "sources/CDReader.h"
#include "sources/PCMConverter.h"

struct TPlayerChain::TParts {
  TMMPCMConverter PCMConverter;
  TMMEqualizer EQ;
  TMMVolume TrackVolume;
  TMMCDReader CDReader;
  TMMRingBuffer RingBuffer;
  std::string FileName;
  int32_t BufferSize = 32;
  int32_t NumBuffers = 32;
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
  F->RingBuffer.SetInput(&F->CDReader);
  F->PCMConverter.SetOutput(&F->EQ);
  F->EQ.SetInput(&F->PCMConverter);
  F->TrackVolume.SetInput(&F->EQ);
}

TPlayerChain::~TPlayerChain() = default;

// The output device component and the audio file component join the chain here; until they do,
// the chain opens no device and every start is reported as an output error.
bool TPlayerChain::Playing() const { return false; }
bool TPlayerChain::Paused() const { return false; }
void TPlayerChain::Start() {
  if (OnError) OnError();
}
void TPlayerChain::Stop() {}
void TPlayerChain::Close() {}
void TPlayerChain::Pause() {}
void TPlayerChain::Restart() {}
int32_t TPlayerChain::OutputPosition() { return 0; }
void TPlayerChain::SetBuffers(int32_t Size, int32_t Count) {
  F->BufferSize = Size;
  F->NumBuffers = Count;
}
std::string TPlayerChain::FileName() const { return F->FileName; }
void TPlayerChain::SetFileName(const std::string& Name) {
  F->FileName.clear();
  if (Name.empty()) return;
  std::error_code Error;
  if (!std::filesystem::is_regular_file(Name, Error)) throw EMMError("Unable to open file " + Name);
  F->FileName = Name;
}
int32_t TPlayerChain::FilePosition() { return F->FileName.empty() ? -1 : 0; }
void TPlayerChain::SetFilePosition(int32_t) {}
int32_t TPlayerChain::PlayLength() { return 0; }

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
