/*
 * Runs a TMMMpeg decoder as a chain source. The chain's Opened, Started, Stopped and Closed calls
 * open the file, return it to the frame it stood at when opened, clear the started flag and close
 * it. BufferLoad fills wave headers with decoded PCM. It delivers silence while the file is not
 * started or the component is disabled, and it rewinds when the header asks for another loop.
 * Change reports from the decoder come back through MpegChanged, which refreshes the component's
 * wave format before firing OnChange.
 */
#include "sources/MMMPEGFile.h"

#include <algorithm>
#include <cstring>

TMMMPEGFile::TMMMPEGFile(TComponent* AOwner) : TMMDSPComponent(AOwner), FMpeg(std::make_unique<TMMMpeg>()) {
  FMpeg->OnChange = [this](TMMMpeg*) { MpegChanged(); };
}

TMMMPEGFile::~TMMMPEGFile() {
  // The callback is cleared before the decoder goes, so no change report reaches a component that
  // is being destroyed.
  Destroying();
  FMpeg->OnChange = nullptr;
  FMpeg.reset();
}

void TMMMPEGFile::MpegChanged() {
  SetPWaveFormat(FMpeg->PWaveFormat());
  if (OnChange) OnChange(this);
}

void TMMMPEGFile::SetFileName(const std::string& Value) {
  // The new file is opened again when the chain next opens.
  FFileOpened = FFileStarted = false;
  FMpeg->SetFileName(Value);
}

void TMMMPEGFile::SetChannelMode(TChannelMode Value) {
  FMpeg->SetChannelMode(Value);
  SetPWaveFormat(FMpeg->PWaveFormat());
}

void TMMMPEGFile::SetDecodeCallback(TMpegDecodeCallback Callback, uintptr_t User) {
  FDecodeCallback = Callback;
  FDecodeUser = User;
  FMpeg->SetDecodeCallback(Callback, User);
}

void TMMMPEGFile::Opened() {
  if (!FFileOpened) {
    FFileOpened = true;
    FMpeg->OpenFile();
    // Started seeks back to this frame each time it runs after a stop, so every start replays from
    // where the file stood when it was opened.
    FStartPos = FMpeg->Position();
  }
  TMMDSPComponent::Opened();
}

void TMMMPEGFile::Started() {
  if (FFileOpened && !FFileStarted) {
    FFileStarted = true;
    FMpeg->SetPosition(FStartPos);
  }
  TMMDSPComponent::Started();
}

void TMMMPEGFile::Stopped() {
  FFileStarted = false;
  TMMDSPComponent::Stopped();
}

void TMMMPEGFile::Closed() {
  if (FFileOpened) {
    // Clears the started flag, so a later open starts again from FStartPos.
    Stopped();
    FFileOpened = false;
    FMpeg->CloseFile();
  }
  TMMDSPComponent::Closed();
}

bool TMMMPEGFile::LoopAtEnd(PMMWaveHdr Header) {
  if (!TakeAnotherLoop(Header)) return false;
  FMpeg->ResetFile();
  Header->dwLoopRestarted = -1;
  return true;
}

void TMMMPEGFile::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  // No file is loaded: an empty header with MoreBuffers left untouched.
  if (FMpeg->Empty()) {
    lpWaveHdr->dwBytesRecorded = 0;
    return;
  }
  // Silence of full length keeps the chain running while nothing is played.
  if (!FFileStarted || !FEnabled) {
    std::memset(lpWaveHdr->lpData, 0, lpWaveHdr->dwBufferLength);
    lpWaveHdr->dwBytesRecorded = lpWaveHdr->dwBufferLength;
    MoreBuffers = true;
    return;
  }
  const int32_t length = static_cast<int32_t>(lpWaveHdr->dwBufferLength);
  int32_t count = FMpeg->ReadDataBytes(lpWaveHdr->lpData, length);
  lpWaveHdr->dwBytesRecorded = static_cast<uint32_t>(std::max(count, 0));
  if (!FMpeg->Done()) {
    // A read of zero bytes before the end leaves MoreBuffers as the caller set it.
    if (count > 0) MoreBuffers = true;
    return;
  }
  if (!LoopAtEnd(AsMMWaveHdr(lpWaveHdr))) return;
  MoreBuffers = true;
  // The data ended exactly at the end of the previous buffer: this one starts the next round
  // instead of coming back empty, which would end the chain before the loop.
  if (count <= 0) {
    count = FMpeg->ReadDataBytes(lpWaveHdr->lpData, length);
    lpWaveHdr->dwBytesRecorded = static_cast<uint32_t>(std::max(count, 0));
  }
}
