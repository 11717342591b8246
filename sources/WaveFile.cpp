/*
 * Runs the chain component around one TMMWave, whose change notices reach DoChanged through an
 * observer registered at construction. Opened either creates the recording file (when an Input is
 * set) or opens the wave for reading and remembers its sample position. Started returns the wave
 * to that position once per start, and Closed pads an empty recording and closes the file.
 * BufferLoad and BufferReady send each buffer either to Record, which appends it to the file, or
 * to LoadFromWave, which fills it with silence, the wave's bytes, or a restart for looping.
 */
#include "sources/WaveFile.h"

#include <cstring>

#include "engine/DSPThread.h"
#include "engine/GlobalMem.h"
#include "engine/ValueHelpers.h"

TMMCustomWaveFile::TMMCustomWaveFile(TComponent* AOwner) : TMMCustomWaveFile(AOwner, false) {}

TMMCustomWaveFile::TMMCustomWaveFile(TComponent* AOwner, bool MemoryWave)
    : TMMDSPComponent(AOwner), FWave(std::make_unique<TMMWave>(MemoryWave)) {
  FObserver.OnNotify = [this](void*) { DoChanged(); };
  FWave->AddObserver(&FObserver);
}

TMMCustomWaveFile::~TMMCustomWaveFile() {
  Destroying();
  // Unregisters in the body, before any member is destroyed, so the wave holds no pointer to an
  // observer that dies with this component.
  FWave->RemoveObserver(&FObserver);
}

void TMMCustomWaveFile::SetWave(const TMMWave* Value) {
  if (Value != nullptr) FWave->Assign(*Value);
}

void TMMCustomWaveFile::SetPWaveFormat(PWaveFormatEx Format) {
  TMMDSPComponent::SetPWaveFormat(Format);
  const PWaveFormatEx own = FPWaveFormat;
  // 8-bit PCM samples are unsigned with their midpoint at 128, so silence there is the byte 128;
  // 16-bit PCM and every other format use 0.
  FSilence = own != nullptr && own->wFormatTag == WAVE_FORMAT_PCM && own->wBitsPerSample == 8 ? 128 : 0;
}

void TMMCustomWaveFile::DoChanged() {
  if (OnChange) OnChange(this);
  // With FileMustExist off, a wave without a format leaves the component's current format in place
  // instead of clearing it.
  if (FWave->FileMustExist() || FWave->PWaveFormat() != nullptr) SetPWaveFormat(FWave->PWaveFormat());
  if (OnChanged) OnChanged(this);
}

void TMMCustomWaveFile::DoOpen() {
  if (OnOpen) GlobalSynchronize([this] { OnOpen(this); });
}

void TMMCustomWaveFile::DoClose() {
  if (OnClose) GlobalSynchronize([this] { OnClose(this); });
}

void TMMCustomWaveFile::Opened() {
  if (FOpened) return;
  if (Recording()) {
    SetPWaveFormat(FInput->PWaveFormat());
    FRecorded = false;
    const PWaveFormatEx format = FPWaveFormat;
    if (format != nullptr && !FWave->FileName().empty()) FWave->CreateFile(FWave->FileName(), format);
  } else if (!FWave->Empty()) {
    FWave->OpenFile();
    // Every later Started rewinds to this sample, so each start plays from where the wave stood
    // when it was opened.
    FStartPosition = FWave->PositionSamples();
  }
  TMMDSPComponent::Opened();
  FOpened = true;
  DoOpen();
}

void TMMCustomWaveFile::Started() {
  if (FStartedOnce || !FOpened) return;
  TMMDSPComponent::Started();
  FStartedOnce = true;
  if (!Recording() && !FWave->Empty()) FWave->SetPosition(FWave->SamplesToTimeFormat(FStartPosition));
}

void TMMCustomWaveFile::Stopped() {
  FStartedOnce = false;
  TMMDSPComponent::Stopped();
}

void TMMCustomWaveFile::Closed() {
  if (!FOpened) return;
  if (FStartedOnce) Stopped();
  if (Recording() && !FRecorded && FWave->PWaveIOCB() != nullptr && FWave->PWaveIOCB()->Handle != nullptr) {
    // A recording without any data still gets a few bytes, so the file is not empty.
    const uint32_t zero = 0;
    FWave->WriteDataBytes(&zero, 4);
  }
  FWave->CloseFile();
  FOpened = false;
  TMMDSPComponent::Closed();
  DoClose();
}

void TMMCustomWaveFile::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  if (Recording()) {
    TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    Record(lpWaveHdr);
    return;
  }
  LoadFromWave(lpWaveHdr, MoreBuffers);
}

void TMMCustomWaveFile::BufferReady(PWaveHdr lpWaveHdr) {
  if (Recording()) Record(lpWaveHdr);
  TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMCustomWaveFile::LoadFromWave(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  if (FWave->Empty()) {
    lpWaveHdr->dwBytesRecorded = 0;
    return;
  }
  // Before the first start, or while disabled, the buffer is filled with silence and reported as
  // full, so the chain keeps pulling.
  if (!FStartedOnce || !FEnabled) {
    GlobalFillMem(lpWaveHdr->lpData, static_cast<int32_t>(lpWaveHdr->dwBufferLength), FSilence);
    lpWaveHdr->dwBytesRecorded = lpWaveHdr->dwBufferLength;
    MoreBuffers = true;
    return;
  }
  const int32_t read = Max(FWave->ReadDataBytes(lpWaveHdr->lpData, static_cast<int32_t>(lpWaveHdr->dwBufferLength)), 0);
  lpWaveHdr->dwBytesRecorded = static_cast<uint32_t>(read);
  // On a zero or failed read MoreBuffers is left as the caller passed it.
  if (read <= 0) return;
  if (FWave->BytesLeft() > 0) MoreBuffers = true;
  else Loop(AsMMWaveHdr(lpWaveHdr), MoreBuffers);
}

void TMMCustomWaveFile::Loop(PMMWaveHdr Header, bool& MoreBuffers) {
  if (!TakeAnotherLoop(Header)) return;
  FWave->SetPosition(0);
  if (OnLooping) OnLooping(this);
  MoreBuffers = true;
  Header->dwLoopRestarted = -1;
}

void TMMCustomWaveFile::Record(PWaveHdr lpWaveHdr) {
  const auto bytes = static_cast<int32_t>(lpWaveHdr->dwBytesRecorded);
  // Nothing is written before Started or while disabled, and without a file name there is no file
  // to write to.
  if (!FStartedOnce || !FEnabled || FWave->FileName().empty() || bytes <= 0) return;
  if (!FWave->RoomToWrite(bytes) || FWave->WriteDataBytes(lpWaveHdr->lpData, bytes) != bytes) {
    Closed();
    return;
  }
  // Closed checks this flag: only a recording that never wrote data gets padded.
  FRecorded = true;
}
