/*
 * Plays a file decoded by the codec stream as 16-bit PCM in the chain. SetFileName opens the
 * stream and builds the format from its channel count and rate. A position set before a start is
 * kept in FStartSample and sought to by Started, and Stopped records where reading halted so the
 * next start resumes there. BufferLoad fills each buffer with whole frames and, when the data
 * ends, goes back to the start if TakeAnotherLoop allows.
 */
#include "sources/CodecFile.h"

#include <algorithm>
#include <cstring>

#include "engine/Errors.h"

TMMCodecFile::TMMCodecFile(TComponent* AOwner) : TMMDSPComponent(AOwner) {}

TMMCodecFile::~TMMCodecFile() { Destroying(); }

void TMMCodecFile::SetFileName(const std::string& Name) {
  // State is cleared before opening, so a failed open leaves an empty component with no format.
  FFileStarted = false;
  FStream.Close();
  FFileName.clear();
  FLength = FStartSample = 0;
  SetPWaveFormat(nullptr);
  if (Name.empty()) return;
  std::string error;
  if (!FStream.Open(Name, error)) throw EMMAudioError(error);
  FFileName = Name;
  FLength = FStream.Info().Length;
  pcmBuildWaveHeader(&FFormat, 16, static_cast<uint16_t>(FStream.Info().Channels), FStream.Info().SampleRate);
  SetPWaveFormat(&FFormat);
}

void TMMCodecFile::SetPositionSamples(int64_t Sample) {
  if (Empty()) return;
  // Limited to 0..length; a negative length counts as 0.
  FStream.Seek(std::clamp<int64_t>(Sample, 0, std::max<int64_t>(FLength, 0)));
  // Until started, the sought position becomes the point Started begins from.
  if (!FFileStarted) FStartSample = FStream.Position();
}

void TMMCodecFile::Opened() {
  FStartSample = FStream.Position();
  TMMDSPComponent::Opened();
}

void TMMCodecFile::Started() {
  if (!FFileStarted && !Empty()) {
    FFileStarted = true;
    if (FStream.Position() != FStartSample) FStream.Seek(FStartSample);
  }
  TMMDSPComponent::Started();
}

void TMMCodecFile::Stopped() {
  FFileStarted = false;
  FStartSample = FStream.Position();
  TMMDSPComponent::Stopped();
}

void TMMCodecFile::Closed() {
  FFileStarted = false;
  TMMDSPComponent::Closed();
}

int32_t TMMCodecFile::ReadBytes(char* Data, int32_t Bytes) {
  const int32_t block = FFormat.nBlockAlign;
  // Only whole frames are read: with 4-byte frames, 10002 bytes ask for 2500 frames and give 10000
  // bytes.
  const int32_t frames = FStream.Read(reinterpret_cast<int16_t*>(Data), Bytes / block);
  // A file that holds more than it said is played to its end; the length follows.
  FLength = std::max(FLength, FStream.Position());
  return frames * block;
}

bool TMMCodecFile::LoopAtEnd(PMMWaveHdr Header) {
  if (!TakeAnotherLoop(Header)) return false;
  FStream.Seek(0);
  Header->dwLoopRestarted = -1;
  return true;
}

void TMMCodecFile::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  lpWaveHdr->dwBytesRecorded = 0;
  if (Empty() || !FFileStarted) return;
  const int32_t length = static_cast<int32_t>(lpWaveHdr->dwBufferLength);
  int32_t count = ReadBytes(lpWaveHdr->lpData, length);
  lpWaveHdr->dwBytesRecorded = static_cast<uint32_t>(count);
  // A buffer filled to its length rounded down to whole frames means more data follows; anything
  // shorter means the data ended.
  if (count == length - length % FFormat.nBlockAlign && count > 0) {
    MoreBuffers = true;
    return;
  }
  if (!LoopAtEnd(AsMMWaveHdr(lpWaveHdr))) return;
  MoreBuffers = true;
  // The data ended exactly at the end of the previous buffer: this one starts the next round
  // instead of coming back empty, which would end the chain before the loop.
  if (count <= 0) lpWaveHdr->dwBytesRecorded = static_cast<uint32_t>(ReadBytes(lpWaveHdr->lpData, length));
}
