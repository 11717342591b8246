/*
 * Holds one wave, either as a file on disk or, for a memory wave, as a byte image of a file, and
 * describes it through a PWAVEIOCB block. Loading clears the old state and passes the new block to
 * TakeBlock, which copies its sample range and position and rebuilds the play regions: the range
 * from start to end with the cut list taken out. OpenFile then seeks, and ReadData walks those
 * regions in order. Positions are kept in samples and converted to the time format only at the
 * public getters and setters. Changes reach observers through Changed, held back between
 * BeginUpdate and EndUpdate.
 */
#include "sources/Wave.h"
#include "sources/WaveErrors.h"

#include <climits>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "engine/Errors.h"
#include "engine/FormatText.h"
#include "engine/LibraryTexts.h"
#include "engine/ValueHelpers.h"

namespace {

}  // namespace

// Whether the wave lives in memory is fixed here; it decides how SetFileName loads and which
// stream calls are allowed.
TMMWave::TMMWave(bool MemoryWave) : FMemoryWave(MemoryWave) {}

TMMWave::~TMMWave() {
  if (FPWaveIOCB != nullptr) {
    wioWaveClose(FPWaveIOCB);
    wioFreeFileInfo(FPWaveIOCB);
  }
}

// Loading --------------------------------------------------------------------------------

void TMMWave::SetFileName(const std::string& Name) {
  std::string full = Name;
  // The name is made a full path, so two spellings of the same file compare equal and the loaded
  // file is not read again; an empty name frees the wave.
  if (!full.empty()) wioGetFullPathName(full);
  if (!full.empty() && full == FFileName) return;
  if (full.empty()) {
    FreeWave();
    return;
  }
  if (FMemoryWave) LoadMemoryFile(full);
  else LoadFile(full);
}

void TMMWave::LoadFile(const std::string& Name) {
  PWAVEIOCB block = nullptr;
  const bool exists = wioFileExists(Name);
  // The current wave is replaced only once the new file has been described, inside one update so
  // observers hear a single change.
  if (exists && wioReadFileInfo(block, Name.c_str(), kFormWAVE, wioFile) == 0) {
    BeginUpdate();
    ClearWave();
    TakeBlock(block);
    FFileName = Name;
    EndUpdate();
    return;
  }
  // An existing file that cannot be read raises, as does a missing one when FFileMustExist is set;
  // otherwise the name is kept with no block.
  if (exists || FFileMustExist) RaiseLoadError(Name);
  // A name for a file still to be recorded.
  ClearWave();
  FFileName = Name;
  Changed();
}

void TMMWave::LoadMemoryFile(const std::string& Name) {
  std::ifstream stream(Name, std::ios::binary);
  if (!stream) RaiseLoadError(Name);
  try {
    LoadFromStream(stream);
  } catch (const EMMWaveError&) {
    RaiseLoadError(Name);
  }
  // Set last, since LoadFromStream clears the name while replacing the wave.
  FFileName = Name;
}

void TMMWave::RaiseLoadError(const std::string& Name) const {
  // A missing file reports a reading error. Otherwise a probe open as a RIFF WAVE form tells a
  // damaged wave from a file that is no wave.
  if (!wioFileExists(Name)) RaiseWaveError(txtErrorReadingWave);
  // A RIFF WAVE file that cannot be described is a reading error; anything else is no wave.
  HMMIO handle = nullptr;
  const void* resource = nullptr;
  const bool isWave = wioFileOpen(handle, nullptr, resource, wioFile, kFormWAVE, Name.c_str()) == 0;
  wioFileClose(handle, resource);
  RaiseWaveError(isWave ? txtErrorReadingWave : txtInvalidWaveFile);
}

void TMMWave::LoadFromStream(std::istream& Stream) {
  if (!FMemoryWave) RaiseWaveError(txtNotAMemoryWave);
  // Reads everything left in the stream; only bad(), not end of file, counts as a failure.
  std::vector<char> image((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
  if (Stream.bad()) RaiseWaveError(txtErrorReadingWave);
  // An empty stream empties the wave rather than failing.
  if (image.empty()) {
    FreeWave();
    return;
  }
  PWAVEIOCB block = nullptr;
  // The block is built before anything is cleared, so a failure leaves the current wave as it was.
  if (wioBuildFileInfoFromMem(block, image.data(), static_cast<int32_t>(Min(static_cast<int32_t>(image.size()), INT32_MAX))) != 0)
    RaiseWaveError(txtErrorReadingWave);
  BeginUpdate();
  ClearWave();
  // The block refers to the image through its memory descriptor: moving the vector keeps
  // the bytes where they are.
  FMemoryImage = std::move(image);
  TakeBlock(block);
  EndUpdate();
}

void TMMWave::SaveToStream(std::ostream& Stream) const {
  const std::vector<char>& image = MemoryImage();
  Stream.write(image.data(), static_cast<std::streamsize>(image.size()));
}

const std::vector<char>& TMMWave::MemoryImage() const {
  if (!FMemoryWave) RaiseWaveError(txtNotAMemoryWave);
  return FMemoryImage;
}

// The whole assignment is one update, so observers hear at most one change.
void TMMWave::Assign(const TMMWave& Source) {
  if (&Source == this) return;
  BeginUpdate();
  FFileMustExist = Source.FFileMustExist;
  FIOBufferSize = Source.FIOBufferSize;
  FTimeFormat = Source.FTimeFormat;
  if (FMemoryWave && Source.FMemoryWave) {
    std::string image(Source.FMemoryImage.begin(), Source.FMemoryImage.end());
    std::istringstream stream(image);
    LoadFromStream(stream);
  } else if (Source.FFileName.empty()) {
    FreeWave();
  } else {
    // Clearing the name first makes SetFileName load even when both waves name the same file.
    FFileName.clear();
    SetFileName(Source.FFileName);
  }
  EndUpdate();
}

void TMMWave::FreeWave() {
  if (FPWaveIOCB == nullptr && FFileName.empty() && FMemoryImage.empty()) return;
  ClearWave();
  Changed();
}

// Clears without notifying; each caller reports the change itself. The file is closed before its
// block is freed.
void TMMWave::ClearWave() {
  CloseFile();
  if (FPWaveIOCB != nullptr) wioFreeFileInfo(FPWaveIOCB);
  FMemoryImage.clear();
  FFileName.clear();
  FRegions.clear();
  FCurRegion = -1;
  FRegionBytesLeft = 0;
  FStartPos = FEndPos = FPosition = FBytesLeft = FTotalBytes = 0;
}

void TMMWave::TakeBlock(PWAVEIOCB Block) {
  FPWaveIOCB = Block;
  if (Block != nullptr) {
    FStartPos = Block->FirstSample;
    FEndPos = Block->LastSample;
    FPosition = Block->Position;
    FBytesLeft = Block->BytesLeft;
  }
  RebuildRegions();
  Changed();
}

void TMMWave::SetPWaveIOCB(PWAVEIOCB Block) {
  // Only a file wave takes a block from outside.
  if (FMemoryWave) RaiseWaveError(txtCantWriteMemoryWave);
  BeginUpdate();
  ClearWave();
  TakeBlock(Block);
  EndUpdate();
}

// Settings -------------------------------------------------------------------------------

void TMMWave::SetIOBufferSize(int32_t Value) {
  // Values below kMinIOBufferSize are raised to it; a closed wave applies the size at OpenFile.
  FIOBufferSize = Max(Value, kMinIOBufferSize);
  if (FOpen) ApplyIOBufferSize();
}

void TMMWave::ApplyIOBufferSize() {
  if (FPWaveIOCB != nullptr && wioSetIOBufferSize(FPWaveIOCB, FIOBufferSize) != 0) RaiseWaveError(txtUnableToSetupIO);
}

void TMMWave::SetTimeFormat(TMMTimeFormats Value) {
  FTimeFormat = Value;
  RebuildRegions();
}

void TMMWave::SetIgnoreFades(bool Value) {
  if (Value == FIgnoreFades) return;
  if (FOpen) throw EMMWaveError("Change to property while file was open");
  FIgnoreFades = Value;
}

// What the file holds --------------------------------------------------------------------

PWaveFormatEx TMMWave::GetPWaveFormat() const { return FPWaveIOCB != nullptr ? &FPWaveIOCB->Format : nullptr; }
uint16_t TMMWave::BitLength() const { return FPWaveIOCB != nullptr ? FPWaveIOCB->Format.wBitsPerSample : 0; }
TMMMode TMMWave::Mode() const { return FPWaveIOCB != nullptr && FPWaveIOCB->Format.nChannels == 2 ? mStereo : mMono; }
uint16_t TMMWave::FormatTag() const { return FPWaveIOCB != nullptr ? FPWaveIOCB->Format.wFormatTag : 0; }
// Without a wave the rate reads as 11025.
uint32_t TMMWave::SampleRate() const { return FPWaveIOCB != nullptr ? FPWaveIOCB->Format.nSamplesPerSec : 11025; }
int32_t TMMWave::FileSize() const { return FPWaveIOCB != nullptr ? FPWaveIOCB->FileSize : 0; }

std::string TMMWave::FormatString() const {
  if (FPWaveIOCB == nullptr) return LoadResStr(txtUnknown);
  std::string name;
  wioGetFormatName(&FPWaveIOCB->Format, name);
  return name;
}

int32_t TMMWave::DataSize() const {
  // Counts the whole file's samples, whatever the range or cut list.
  return FPWaveIOCB != nullptr ? SamplesToTimeFormat(FPWaveIOCB->TotalSamples) : 0;
}

// Units ----------------------------------------------------------------------------------

int32_t TMMWave::SamplesToBytes(int32_t Samples) const {
  return FPWaveIOCB != nullptr ? wioSamplesToBytes(&FPWaveIOCB->Format, Samples) : 0;
}

int32_t TMMWave::BytesToSamples(int32_t Bytes) const {
  return FPWaveIOCB != nullptr ? wioBytesToSamples(&FPWaveIOCB->Format, Bytes) : 0;
}

int32_t TMMWave::SamplesToTimeFormat(int32_t Samples) const {
  if (FPWaveIOCB == nullptr) return Samples;
  switch (FTimeFormat) {
    case tfMillisecond: return wioSamplesToTime(&FPWaveIOCB->Format, Samples);
    case tfByte: return wioSamplesToBytes(&FPWaveIOCB->Format, Samples);
    case tfSample: break;
  }
  return Samples;
}

int32_t TMMWave::TimeFormatToSamples(int32_t Value) const {
  if (FPWaveIOCB == nullptr) return Value;
  switch (FTimeFormat) {
    case tfMillisecond: return wioTimeToSamples(&FPWaveIOCB->Format, Value);
    case tfByte: return wioBytesToSamples(&FPWaveIOCB->Format, Value);
    case tfSample: break;
  }
  return Value;
}

// Range, regions and position ------------------------------------------------------------

int32_t TMMWave::StartPos() const { return FPWaveIOCB != nullptr ? SamplesToTimeFormat(FStartPos) : -1; }
int32_t TMMWave::EndPos() const { return FPWaveIOCB != nullptr ? SamplesToTimeFormat(FEndPos) : -1; }
int32_t TMMWave::Position() const { return FPWaveIOCB != nullptr ? SamplesToTimeFormat(FPosition) : -1; }
int32_t TMMWave::Length() const { return FPWaveIOCB != nullptr ? SamplesToTimeFormat(LengthSamples()) : 0; }

void TMMWave::SetStartPos(int32_t Value) {
  if (FPWaveIOCB == nullptr) return;
  // Clamped in samples to 0..FEndPos: with FEndPos 1000, a value of 1500 gives 1000.
  FStartPos = MinMax(TimeFormatToSamples(Value), 0, FEndPos);
  RebuildRegions();
  Changed();
}

void TMMWave::SetEndPos(int32_t Value) {
  if (FPWaveIOCB == nullptr) return;
  // The end stays between the start and the file's last sample.
  FEndPos = MinMax(TimeFormatToSamples(Value), FStartPos, FPWaveIOCB->TotalSamples);
  RebuildRegions();
  Changed();
}

int32_t TMMWave::LengthSamples() const {
  if (FRegions.empty()) return FEndPos - FStartPos;
  int32_t sum = 0;
  for (const TMMCutRegion& region : FRegions) sum += region.Length;
  return sum;
}

int32_t TMMWave::LengthBytes() const {
  if (FRegions.empty()) return SamplesToBytes(LengthSamples());
  int32_t sum = 0;
  for (const TMMCutRegion& region : FRegions) sum += region.LengthBytes;
  return sum;
}

void TMMWave::SetCutList(const TMMCutList* CutList) {
  // Only the pointer is kept, and the list is read again at every rebuild, so it must outlive the
  // wave's use of it.
  FCutList = CutList;
  RebuildRegions();
}

// Example: range 0..1000 with cuts of 50 samples at 100 and 100 samples at 400 gives regions
// 0..100, 150..400 and 500..1000, 850 samples in all. Cuts are taken in list order, each moving
// the start past its end.
void TMMWave::RebuildRegions() {
  FRegions.clear();
  FCurRegion = -1;
  FRegionBytesLeft = 0;
  if (FPWaveIOCB == nullptr) return;
  auto add = [this](int32_t Start, int32_t End) {
    FRegions.push_back({Start, SamplesToBytes(Start), End - Start, SamplesToBytes(End - Start)});
  };
  if (FCutList == nullptr || FCutList->empty()) {
    add(FStartPos, FEndPos);
    return;
  }
  int32_t start = FStartPos;
  for (const TMMCutRegion& cut : *FCutList) {
    const int32_t cutEnd = cut.StartSample + cut.Length;
    if (cut.StartSample <= start && start < cutEnd) start = cutEnd;
    const int32_t end = Min(cut.StartSample, FEndPos);
    if (end > start) add(start, end);
    start = Max(start, cutEnd);
  }
  if (FEndPos > start) add(start, FEndPos);
  // An empty region keeps the list non-empty, so a seek still finds region 0.
  if (FRegions.empty()) add(FStartPos, FStartPos);
}

void TMMWave::SetPosition(int32_t Value) {
  if (FPWaveIOCB == nullptr) return;
  SeekSamples(TimeFormatToSamples(Value));
}

void TMMWave::SeekSamples(int32_t Samples) {
  // A closed wave only stores the position, which OpenFile applies.
  FPosition = Samples;
  if (!FOpen) return;
  FPosition = MinMax(FPosition, 0, LengthSamples());
  FTotalBytes = LengthBytes();
  FBytesLeft = FTotalBytes - SamplesToBytes(FPosition);
  FCurRegion = -1;
  int32_t sum = 0;
  int32_t index = 0;
  // Finds the region where the running length reaches the position. With the regions above,
  // position 120 stops at the second region (sum 350) and targets 150 + 250 - 230 = 170 before
  // RealSamplesToSamples.
  for (; index < static_cast<int32_t>(FRegions.size()); ++index) {
    sum += FRegions[index].Length;
    if (sum >= FPosition) break;
  }
  if (index >= static_cast<int32_t>(FRegions.size())) RaiseWaveError(txtErrorSeeking);
  const TMMCutRegion& region = FRegions[index];
  const int32_t sample = RealSamplesToSamples(region.StartSample + region.Length - (sum - FPosition));
  // A failed seek is tried once more before raising.
  if (wioWaveSetPosition(FPWaveIOCB, sample) != 0 && wioWaveSetPosition(FPWaveIOCB, sample) != 0) RaiseWaveError(txtErrorSeeking);
  // The region's bytes after the position: 230 samples' worth in the example.
  FRegionBytesLeft = SamplesToBytes(sum - FPosition);
  FCurRegion = index;
}

// Reading --------------------------------------------------------------------------------

void TMMWave::OpenFile() {
  // Opening a missing or already open wave does nothing; a failed buffer setup closes the file
  // before raising.
  if (FPWaveIOCB == nullptr || FOpen) return;
  if (wioWaveOpen(FPWaveIOCB) != 0) RaiseWaveError(txtUnableToOpenWave);
  if (wioSetIOBufferSize(FPWaveIOCB, FIOBufferSize) != 0) {
    wioWaveClose(FPWaveIOCB);
    RaiseWaveError(txtUnableToSetupIO);
  }
  RebuildRegions();
  // FOpen must be set first, since SeekSamples only seeks an open file.
  FOpen = true;
  SeekSamples(FPosition);
}

void TMMWave::CloseFile() {
  if (FPWaveIOCB != nullptr) {
    // A dirty data chunk means data was written; the flag is read before closing.
    const bool written = (FPWaveIOCB->DataChunk.dwFlags & MMIO_DIRTY) != 0;
    wioWaveClose(FPWaveIOCB);
    if (written) {
      // The recording is finished: the range now covers what was written.
      FEndPos = FPWaveIOCB->LastSample;
      RebuildRegions();
      Changed();
    }
  }
  FOpen = false;
  // Closing rewinds, so the next OpenFile starts at the first region.
  FPosition = 0;
  FBytesLeft = 0;
}

// Returns the bytes read in the current region, or -1 when no region follows or its seek fails.
// Returns 0 after moving to the next region and seeking to its start.
int32_t TMMWave::NextRegionBytes(char* Out, int32_t Count) {
  if (FRegionBytesLeft > 0) {
    const int32_t got = wioWaveReadData(FPWaveIOCB, Out, Min(Count, FRegionBytesLeft));
    if (got > 0) FRegionBytesLeft -= got;
    return got;
  }
  if (FCurRegion < 0 || FCurRegion + 1 >= static_cast<int32_t>(FRegions.size())) {
    FBytesLeft = 0;
    return -1;
  }
  ++FCurRegion;
  FRegionBytesLeft = FRegions[FCurRegion].LengthBytes;
  if (wioWaveSetPosition(FPWaveIOCB, RealSamplesToSamples(FRegions[FCurRegion].StartSample)) != 0) return -1;
  return 0;
}

int32_t TMMWave::ReadData(void* Buffer, int32_t Bytes) {
  if (FPWaveIOCB == nullptr || !FOpen || FBytesLeft <= 0 || Buffer == nullptr || Bytes <= 0) return -1;
  auto* out = static_cast<char*>(Buffer);
  const int32_t count = Min(Bytes, FBytesLeft);
  int32_t done = 0;
  while (done < count) {
    const bool inRegion = FRegionBytesLeft > 0;
    const int32_t got = NextRegionBytes(out + done, count - done);
    // A 0 from a region switch goes on, but a 0 read inside a region ends the loop, so a short
    // file cannot spin it.
    if (got < 0 || (inRegion && got == 0)) break;
    done += got;
  }
  if (done == 0) {
    // Nothing more in the file: one silent byte ends the data.
    out[0] = 0;
    FBytesLeft = 0;
    FRegionBytesLeft = 0;
    FPosition = LengthSamples();
    return 1;
  }
  FBytesLeft = Max(FBytesLeft - done, 0);
  // The position follows from the bytes consumed: total minus left, converted back to samples.
  FPosition = BytesToSamples(FTotalBytes - FBytesLeft);
  return done;
}

int32_t TMMWave::ReadDataSamples(void* Buffer, int32_t Samples) {
  const int32_t read = ReadDataBytes(Buffer, SamplesToBytes(Samples));
  return read < 0 ? read : BytesToSamples(read);
}

// Notification ---------------------------------------------------------------------------

void TMMWave::BeginUpdate() { ++FUpdateCount; }

void TMMWave::EndUpdate() {
  // An unmatched EndUpdate is ignored; only the outermost one sends the deferred change, and only
  // if one happened.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FChangedDuringUpdate) {
    FChangedDuringUpdate = false;
    Changed();
  }
}

void TMMWave::Changed() {
  if (FUpdateCount > 0) {
    FChangedDuringUpdate = true;
    return;
  }
  FObservable.NotifyObservers(this);
}

bool TMMWave::Progress(int32_t Current, int32_t Total) {
  bool abort = false;
  if (OnProgress) OnProgress(this, Current, Total, abort);
  // Without a handler, progress always continues; a handler stops it by setting abort.
  return !abort;
}
