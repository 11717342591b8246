// Creating, writing and copying the file of a wave, and its INFO fields.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/Errors.h"
#include "engine/LibraryTexts.h"
#include "engine/MulDiv.h"
#include "engine/ValueHelpers.h"
#include "platform/mmio/MmioNames.h"
#include "platform/msgloop/MessageQueue.h"
#include "platform/waveout/SndPlaySound.h"
#include "sources/Wave.h"
#include "sources/ACMConvert.h"
#include "sources/WaveErrors.h"

namespace {

// Room the file system must keep beyond each piece written.
constexpr long long kDiskReserve = 10240;

// CreateFile stores this full form as the wave's file name.
std::string FullName(const std::string& Name) {
  std::string full = Name;
  wioGetFullPathName(full);
  return full;
}

// A bare file name cuts back to nothing, so it maps to "." (the current directory); "/a/b.wav"
// gives "/a/".
std::string DirectoryOf(const std::string& Path) {
  std::string directory = Path;
  wioExtractPath(directory);
  return directory.empty() ? std::string(".") : directory;
}

// A new wave file written under a temporary name beside its target and renamed over the
// target only when complete; whatever is left over is removed.
class TWaveCopyTarget {
 public:
  explicit TWaveCopyTarget(const std::string& Target) : FTarget(Target) {}
  ~TWaveCopyTarget() {
    if (FBlock != nullptr) {
      wioWaveClose(FBlock);
      wioFreeFileInfo(FBlock);
    }
    if (!FTemp.empty()) wioFileDelete(FTemp);
  }

  // Reserves a temporary name beside the target, builds a header from Format, copies the source's
  // INFO fields into it when a source is given, and writes that header to the temporary file.
  bool Create(const TWaveFormatEx* Format, PWAVEIOCB InfoSource) {
    std::string temp = FTarget;
    if (!wioFileCreateTemp(temp)) return false;
    FTemp = temp;
    if (wioCreateFileInfo(FBlock, Format) != 0) return false;
    if (InfoSource != nullptr && wioCopyFileInfo(FBlock, InfoSource) != 0) return false;
    return wioWriteFileInfo(FBlock, FTemp.c_str()) == 0;
  }

  // The rename runs only once the close has succeeded; clearing FTemp afterwards keeps the
  // destructor from deleting the file that now carries the target's name.
  bool Finish() {
    const bool closed = wioWaveClose(FBlock) == 0;
    wioFreeFileInfo(FBlock);
    if (!closed || !mmioRenameFile(FTemp, FTarget)) return false;
    FTemp.clear();
    return true;
  }

  PWAVEIOCB Block() const { return FBlock; }

 private:
  std::string FTarget;
  std::string FTemp;
  PWAVEIOCB FBlock = nullptr;
};

// One second of data in whole blocks.
int32_t PieceSize(const TWaveFormatEx* Format) {
  // Example: nAvgBytesPerSec 4000 with nBlockAlign 1024 gives 4000 - 928 = 3072; a rate below one
  // block still yields one whole block.
  const int32_t block = Max(Format->nBlockAlign, 1);
  const auto perSecond = static_cast<int32_t>(Format->nAvgBytesPerSec);
  return Max(perSecond - perSecond % block, block);
}

// "/x/a.raw" becomes "/x/a.WAV"; in "/x.d/a" the dot precedes the last slash, so the result is
// "/x.d/a.WAV".
std::string WithWaveExtension(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  const size_t dot = Path.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? Path.substr(0, dot) : Path) + ".WAV";
}

FOURCC InfoId(const std::string& Id) {
  // Ids that are not four characters long, or that are not a known INFO id, raise an error whose
  // text names the id.
  if (Id.size() != 4 || RiffFindaINFO(mmioFOURCC(Id[0], Id[1], Id[2], Id[3])) < 0) {
    std::string text = LoadResStr(txtInfoChunkNotFound);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, Id);
    throw EMMWaveError(text);
  }
  return mmioFOURCC(Id[0], Id[1], Id[2], Id[3]);
}

}  // namespace

bool TMMWave::RoomToWrite(int32_t Bytes, const std::string& Path) const {
  const long long free = mmioFreeDiskSpace(DirectoryOf(Path.empty() ? FFileName : Path));
  // A negative answer means the free space is unknown, which counts as room. Example: 176400 bytes
  // with the default 32768-byte buffer need at least 176400 + 32768 + 10240 = 219408 free.
  return free < 0 || free >= Bytes + FIOBufferSize + kDiskReserve;
}

void TMMWave::CheckNotMemory() const {
  if (FMemoryWave) RaiseWaveError(txtCantWriteMemoryWave);
}

void TMMWave::CreateFile(const std::string& Name, const TWaveFormatEx* Format) {
  CheckNotMemory();
  if (Name.empty() || Format == nullptr) return;
  const std::string full = FullName(Name);
  // The old wave is dropped and an existing file of that name is deleted before the new header is
  // written.
  ClearWave();
  if (wioFileExists(full)) wioFileDelete(full);
  PWAVEIOCB block = nullptr;
  if (wioCreateFileInfo(block, Format) != 0 || wioWriteFileInfo(block, full.c_str()) != 0) {
    if (block != nullptr) wioFreeFileInfo(block);
    RaiseWaveError(txtUnableToCreateWave);
  }
  BeginUpdate();
  // Taking the block and the name happen between BeginUpdate and EndUpdate; the I/O buffer size is
  // applied only once the new block is in place.
  TakeBlock(block);
  FFileName = full;
  EndUpdate();
  ApplyIOBufferSize();
}

void FixedCreateFile(TMMWave* Wave, const std::string& Name, const TWaveFormatEx* Format) {
  if (Wave != nullptr) Wave->CreateFile(Name, Format);
}

int32_t TMMWave::WriteData(const void* Buffer, int32_t Bytes) {
  CheckNotMemory();
  // Returns -1, like the wio routines, when no file is open for writing.
  if (FPWaveIOCB == nullptr || FPWaveIOCB->Handle == nullptr) return -1;
  return wioWaveWriteData(FPWaveIOCB, Buffer, Bytes);
}

int32_t TMMWave::WriteDataSamples(const void* Buffer, int32_t Samples) {
  const int32_t written = WriteDataBytes(Buffer, SamplesToBytes(Samples));
  // A negative result passes through unchanged; otherwise the written bytes are converted back to
  // samples.
  return written < 0 ? written : BytesToSamples(written);
}

bool TMMWave::CopyPieces(PWAVEIOCB Target, int32_t Piece, int32_t Total,
                         const std::function<int32_t(char*, int32_t)>& Read, bool& Aborted) {
  Aborted = false;
  std::vector<char> buffer(static_cast<size_t>(Piece));
  int32_t done = 0;
  for (;;) {
    const int32_t got = Read(buffer.data(), Piece);
    // The copy succeeds when Read reports no more data; each piece is checked for disk room before
    // it is written.
    if (got <= 0) return true;
    if (!RoomToWrite(got, Target->FilePath)) return false;
    if (wioWaveWriteData(Target, buffer.data(), got) != got) return false;
    done += got;
    // On the main thread, pending messages are handled between pieces, and a false answer from
    // Progress marks the copy as aborted.
    if (IsMainThread()) PumpMessages();
    if (!Progress(done, Total)) {
      Aborted = true;
      return false;
    }
  }
}

namespace {

// Reads the wave piece by piece and hands out what the conversion makes of it, draining the
// converter's tail at the end. Converters may answer nothing for a while (a part block, a
// resampler's delay), so it keeps feeding until there is output or the end is reached.
class TPieceConverter {
 public:
  TPieceConverter(PACMConvert Convert, std::function<int32_t(char*, int32_t)> ReadSource)
      : FConvert(Convert), FReadSource(std::move(ReadSource)) {}

  int32_t Next(char* Out, int32_t Room) {
    for (;;) {
      int32_t made;
      if (!FSourceDone) {
        const int32_t got = FReadSource(FConvert->SrcBuffer, FConvert->SrcSize);
        FSourceDone = got <= 0;
        // Once the source is exhausted, acmEndConvert drains the converter's remaining output
        // instead of converting new input.
        made = FSourceDone ? acmEndConvert(FConvert, 0) : acmDoConvert(FConvert, got);
      } else {
        made = acmEndConvert(FConvert, 0);
      }
      // Output larger than the caller's room cannot be split, so it counts as a failure, as does a
      // negative answer from the converter.
      if (made < 0 || made > Room) return -1;
      if (made > 0) {
        std::memcpy(Out, FConvert->DstBuffer, static_cast<size_t>(made));
        return made;
      }
      // If the source is done and the converter gives nothing more, 0 ends the copy.
      if (FSourceDone) return 0;
    }
  }

 private:
  PACMConvert FConvert;
  std::function<int32_t(char*, int32_t)> FReadSource;
  bool FSourceDone = false;
};

}  // namespace

// Copies the wave from its start into a new file in Format, through Convert when given. The new
// file replaces Target only once it is complete.
bool TMMWave::CopyWholeWave(const std::string& Target, const TWaveFormatEx* Format, TACMConvert* Convert,
                            bool& Aborted) {
  bool ok = false;
  TWaveCopyTarget copy(Target);
  // The wave is closed and reopened at sample 0 so the copy starts at the beginning; readWave
  // returns 0 once no bytes remain.
  CloseFile();
  FPosition = 0;
  OpenFile();
  auto readWave = [this](char* Out, int32_t Count) { return FBytesLeft > 0 ? ReadDataBytes(Out, Count) : 0; };
  if (copy.Create(Format, FPWaveIOCB)) {
    if (Convert == nullptr) {
      ok = CopyPieces(copy.Block(), PieceSize(PWaveFormat()), LengthBytes(), readWave, Aborted);
    } else {
      TPieceConverter pieces(Convert, readWave);
      // The progress total is scaled by the byte-rate ratio: 1000000 source bytes at 176400 per
      // second converted to 88200 per second gives 500000.
      const int32_t total = MulDiv32(LengthBytes(), static_cast<int32_t>(Format->nAvgBytesPerSec),
                                     static_cast<int32_t>(PWaveFormat()->nAvgBytesPerSec));
      // Requests are capped at DstSize, the size of the conversion's output buffer and of each
      // piece.
      auto read = [&pieces, Convert](char* Out, int32_t Count) { return pieces.Next(Out, Min(Count, Convert->DstSize)); };
      ok = CopyPieces(copy.Block(), Convert->DstSize, total, read, Aborted);
    }
    // Finish runs only after a successful copy; otherwise the copy target's destructor removes the
    // temporary file.
    ok = ok && copy.Finish();
  }
  // The wave is left closed whatever the outcome.
  CloseFile();
  return ok;
}

void TMMWave::FinishWholeCopy(const std::string& Target, bool Ok, bool Aborted, int AbortedText, int FailedText) {
  if (Aborted) RaiseWaveError(AbortedText);
  if (!Ok) RaiseWaveError(FailedText);
  // The file under this wave was replaced: describe it anew.
  if (Target == FFileName) {
    FFileName.clear();
    SetFileName(Target);
  }
}

void TMMWave::SaveToFile(const std::string& Name) {
  if (Name.empty() || FPWaveIOCB == nullptr) RaiseWaveError(txtInvalidParam);
  const std::string target = FullName(Name);
  bool aborted = false;
  const bool ok = CopyWholeWave(target, PWaveFormat(), nullptr, aborted);
  FinishWholeCopy(target, ok, aborted, txtSavingAborted, txtUnableToSaveWave);
}

void TMMWave::ConvertFile(const std::string& Name, const TWaveFormatEx* Format) {
  if (Name.empty() || FPWaveIOCB == nullptr) RaiseWaveError(txtInvalidParam);
  if (!pcmIsValidFormat(PWaveFormat()) || !pcmIsValidFormat(Format)) RaiseWaveError(txtNotValidForConversion);
  // When the two formats need no conversion, a plain save does the job.
  if (!acmMustConvert(PWaveFormat(), Format)) {
    SaveToFile(Name);
    return;
  }
  const std::string target = FullName(Name);
  bool aborted = false;
  // Each call to the converter takes up to one second of source data, in whole blocks.
  PACMConvert convert = acmBeginConvert(PWaveFormat(), Format, nullptr, cqHigh, PieceSize(PWaveFormat()));
  const bool ok = convert != nullptr && CopyWholeWave(target, Format, convert, aborted);
  acmDoneConvert(convert);
  FinishWholeCopy(target, ok, aborted, txtConversionAborted, txtUnableToConvertWave);
}

void TMMWave::ImportFromRaw(const std::string& Name, uint16_t Bits, uint16_t Channels, int32_t SampleRate) {
  // Only 8- or 16-bit, mono or stereo data with a positive rate is accepted; the new file goes
  // beside the source with a .WAV extension.
  if (Name.empty() || (Bits != 8 && Bits != 16) || (Channels != 1 && Channels != 2) || SampleRate <= 0)
    RaiseWaveError(txtInvalidParam);
  const std::string source = FullName(Name);
  const std::string target = WithWaveExtension(source);
  PWAVEIOCB raw = nullptr;
  if (wioBuildFileInfoFromRAW(raw, source.c_str(), 0, Bits, Channels, SampleRate) != 0) RaiseWaveError(txtUnableToImport);
  // The raw block is freed on every exit from this function, including the error throws below.
  std::unique_ptr<TWAVEIOCB, void (*)(PWAVEIOCB)> guard(raw, [](PWAVEIOCB b) { wioFreeFileInfo(b); });
  bool aborted = false;
  bool ok = false;
  if (wioWaveOpen(raw) == 0) {
    TWaveCopyTarget copy(target);
    if (copy.Create(&raw->Format, nullptr)) {
      auto read = [raw](char* Out, int32_t Count) { return wioWaveReadData(raw, Out, Count); };
      ok = CopyPieces(copy.Block(), PieceSize(&raw->Format), raw->DataBytes, read, aborted);
      wioWaveClose(raw);
      ok = ok && copy.Finish();
    }
  }
  if (aborted) RaiseWaveError(txtImportAborted);
  if (!ok) RaiseWaveError(txtUnableToImport);
  // The wave drops what it held and loads the newly written file.
  FreeWave();
  SetFileName(target);
}

std::string TMMWave::GetInfoChunk(const std::string& Id) const {
  const FOURCC id = InfoId(Id);
  // The id is checked before the wave is, so a bad id raises an error even on an empty wave, which
  // returns an empty text.
  if (FPWaveIOCB == nullptr) return {};
  const char* text = RiffInfoText(FPWaveIOCB->InfoChunk, RiffFindPIINFO(FPWaveIOCB->InfoChunk, id));
  return text != nullptr ? std::string(text) : std::string();
}

void TMMWave::SetInfoChunk(const std::string& Id, const std::string& Text) {
  const FOURCC id = InfoId(Id);
  // A wave without an INFO chunk is left as it is, with no change notice.
  if (FPWaveIOCB == nullptr || FPWaveIOCB->InfoChunk == nullptr) return;
  RiffModifyINFO(FPWaveIOCB->InfoChunk, RiffFindPIINFO(FPWaveIOCB->InfoChunk, id), riffInfoReplaced,
                 RiffCopyText(Text.c_str()), 0);
  Changed();
}

bool TMMWave::PlaySound(TMMPlayMode Mode) {
  if (Empty()) return false;
  // pmLoop plays asynchronously with SND_LOOP added; pmSync blocks until playback ends.
  uint32_t flags = SND_NODEFAULT | (Mode == pmSync ? SND_SYNC : SND_ASYNC);
  if (Mode == pmLoop) flags |= SND_LOOP;
  // A memory wave plays straight from its file image.
  if (IsMemoryWave()) return sndPlaySound(MemoryImage().data(), flags | SND_MEMORY);
  return sndPlaySound(FFileName.c_str(), flags);
}

// Passing nullptr stops whatever sound is playing.
void TMMWave::StopSound() { sndPlaySound(nullptr, 0); }
