/*
 * Implements a chain stage that reformats audio between its input and its output through the
 * ACMConvert functions. Format changes, quality changes and Loaded all go through
 * PrepareConversion, which picks the target in FSuggestFormat and publishes either it or the input
 * format downstream. Opened builds the conversion and Closed frees it. In pull mode BufferLoad
 * fills the caller's header from converted output, pulling chunks from FInput into the
 * conversion's source buffer. In push mode BufferReady converts each incoming buffer chunk by
 * chunk and passes the output on through the base class.
 */
#include "sources/ACMConverter.h"

#include <cstring>

#include "engine/Errors.h"
#include "engine/GlobalMem.h"
#include "engine/LibraryTexts.h"
#include "engine/ValueHelpers.h"

const char* const kUnableToConvert = "Unable to convert to destination format";

namespace {

// The ring buffer's fill and drain sizes; the conversion chunk is capped far below them.
constexpr int32_t READ_SIZE = 65536;
constexpr int32_t WRITE_SIZE = 65536;
constexpr int32_t kMaxChunk = 8192;

// Self-assignment is skipped because it would free the format before copying it.
void Replace(PWaveFormatEx& Target, const TWaveFormatEx* Value) {
  if (Target == Value) return;
  GlobalFreeMem(Target);
  Target = wioCopyWaveFormat(Value);
}

// Loop state is carried between the caller's header and the private header used to read from
// Input, so a loop restart upstream reaches the caller.
void CopyLoopFields(const TMMWaveHdr* From, TMMWaveHdr* To) {
  To->dwLooping = From->dwLooping;
  To->dwLoopCount = From->dwLoopCount;
  To->dwLoopsLeft = From->dwLoopsLeft;
  To->dwLoopRestarted = From->dwLoopRestarted;
}

}  // namespace

TMMACMConverter::TMMACMConverter(TComponent* AOwner) : TMMDSPComponent(AOwner) {}

TMMACMConverter::~TMMACMConverter() {
  Destroying();
  acmDoneConvert(FConvert);
  FreeWaveHeader(FHeader);
  GlobalFreeMem(FInputFormat);
  GlobalFreeMem(FOutputFormat);
  GlobalFreeMem(FSuggestFormat);
}

void TMMACMConverter::SetQuality(TMMConvertQuality Value) {
  if (Value == FQuality) return;
  FQuality = Value;
  PrepareConversion();
}

void TMMACMConverter::Loaded() {
  TMMCustomDSPComponent::Loaded();
  PrepareConversion();
}

void TMMACMConverter::ChangePWaveFormat(PWaveFormatEx Format) {
  Replace(FInputFormat, Format);
  PrepareConversion();
}

void TMMACMConverter::SetPWaveFormat(PWaveFormatEx Format) {
  if (IsLoading() || IsDestroying()) return;
  // A null Format clears the request, after which SuggestFormat asks the manager for a PCM target
  // instead.
  if (Format != nullptr && !pcmIsValidFormat(Format)) throw EMMConverterError(LoadResStr(txtInvalidWaveFormat));
  Replace(FOutputFormat, Format);
  PrepareConversion();
}

void TMMACMConverter::SuggestFormat() {
  // An explicit output format wins; otherwise the target is the manager's PCM suggestion for the
  // input, which may be a copy of the input itself.
  if (FOutputFormat != nullptr) {
    Replace(FSuggestFormat, FOutputFormat);
  } else {
    acmSuggestPCMFormat(FInputFormat, FSuggestFormat);
  }
}

void TMMACMConverter::PrepareConversion() {
  if (IsQuiet()) return;
  FMustConvert = false;
  FCanConvert = false;
  if (FInputFormat == nullptr) {
    TMMDSPComponent::SetPWaveFormat(nullptr);
    return;
  }
  SuggestFormat();
  FMustConvert = acmMustConvert(FInputFormat, FSuggestFormat);
  if (FMustConvert) FCanConvert = acmQueryConvert(FInputFormat, FSuggestFormat, FQuality);
  // When a needed conversion is impossible, the input format is published unchanged and Opened
  // raises the error.
  TMMDSPComponent::SetPWaveFormat(FMustConvert && FCanConvert ? FSuggestFormat : FInputFormat);
}

// With these constants this is always 8192: the inner Max is at least 65536, so kMaxChunk wins.
int32_t TMMACMConverter::ChunkSize() const { return Min(kMaxChunk, Max(BufferSize(), Max(READ_SIZE, WRITE_SIZE))); }

void TMMACMConverter::ConversionFailed() {
  FCanConvert = false;
  throw EMMConverterError(kUnableToConvert);
}

void TMMACMConverter::Opened() {
  if (IsOpen()) return;
  if (FMustConvert) {
    if (!FCanConvert) throw EMMConverterError(kUnableToConvert);
    FChunkSize = ChunkSize();
    FConvert = acmBeginConvert(FInputFormat, FPWaveFormat, nullptr, FQuality, FChunkSize);
    if (FConvert == nullptr) throw EMMConverterError(kUnableToConvert);
    // Reread because acmBeginConvert rounds the chunk to whole source blocks.
    FChunkSize = FConvert->SrcSize;
    if (FHeader == nullptr) FHeader = AllocWaveHeader(0);
  }
  TMMDSPComponent::Opened();
}

void TMMACMConverter::Closed() {
  // Stopped runs first so unread output is marked as read before the conversion is freed.
  Stopped();
  acmDoneConvert(FConvert);
  FreeWaveHeader(FHeader);
  TMMDSPComponent::Closed();
}

void TMMACMConverter::Started() {
  if (!IsOpen() || IsStarted()) return;
  TMMDSPComponent::Started();
  // A start may come from a new position: bytes held back from before would misalign blocks.
  acmResetConvert(FConvert);
  FMoreBuffers = false;
  FInputEnded = false;
  FDrained = false;
}

void TMMACMConverter::Stopped() {
  TMMDSPComponent::Stopped();
  // All converted output is marked as read, so nothing from before the stop is delivered later.
  if (FConvert != nullptr) FConvert->ReadIndex = FConvert->BytesAvail;
}

void TMMACMConverter::Reseting() {
  // The position changed: held-back source bytes belong to the old one.
  acmResetConvert(FConvert);
  FInputEnded = false;
  FDrained = false;
}

int32_t TMMACMConverter::Pending() const {
  // Converted bytes in DstBuffer not yet handed out; zero without a conversion.
  return FConvert != nullptr ? FConvert->BytesAvail - FConvert->ReadIndex : 0;
}

void TMMACMConverter::CopyPending(PWaveHdr Header) {
  const int32_t room = static_cast<int32_t>(Header->dwBufferLength - Header->dwBytesRecorded);
  const int32_t n = Min(Pending(), room);
  if (n <= 0) return;
  std::memcpy(Header->lpData + Header->dwBytesRecorded, FConvert->DstBuffer + FConvert->ReadIndex,
              static_cast<size_t>(n));
  Header->dwBytesRecorded += static_cast<uint32_t>(n);
  FConvert->ReadIndex += n;
}

int32_t TMMACMConverter::PullInput(PMMWaveHdr Caller) {
  PMMWaveHdr own = FHeader;
  std::memset(static_cast<void*>(own), 0, sizeof(TMMWaveHdr));
  // Input writes straight into the conversion's source buffer, at most one chunk.
  own->lpData = FConvert->SrcBuffer;
  own->dwBufferLength = static_cast<uint32_t>(FChunkSize);
  CopyLoopFields(Caller, own);
  bool more = false;
  FInput->BufferLoad(own, more);
  CopyLoopFields(own, Caller);
  FMoreBuffers = more;
  // Clamped to the chunk so acmDoConvert never gets more than SrcBuffer was sized for; an empty or
  // final read marks the input as ended.
  const int32_t delivered = static_cast<int32_t>(Min(static_cast<int32_t>(own->dwBytesRecorded), FChunkSize));
  if (!more || delivered <= 0) FInputEnded = true;
  return delivered;
}

void TMMACMConverter::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  if (!IsOpen() || !IsStarted() || FInput == nullptr) return;
  if (FConvert == nullptr) {
    TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    return;
  }
  PMMWaveHdr header = AsMMWaveHdr(lpWaveHdr);
  // Each round first hands out pending output, then stops on a loop restart, a stop or a full
  // header. Otherwise it converts one more chunk, or, once input has ended, flushes until a flush
  // yields nothing.
  for (;;) {
    CopyPending(header);
    if (header->dwLoopRestarted != 0 || !IsStarted() || header->dwBytesRecorded >= header->dwBufferLength) break;
    const int32_t delivered = FInputEnded ? 0 : PullInput(header);
    if (delivered > 0) {
      // Nothing out of a chunk is no failure: a decoder may be waiting for the rest of a block.
      if (acmDoConvert(FConvert, delivered) < 0) ConversionFailed();
    } else {
      if (FDrained) break;
      const int32_t made = acmEndConvert(FConvert, 0);
      if (made < 0) ConversionFailed();
      if (made < 1) {
        FDrained = true;
        break;
      }
    }
  }
  // More is reported while Input has more, output is pending, a stage holds bytes, or the final
  // flush has not yet run dry.
  MoreBuffers = FMoreBuffers || Pending() > 0 || acmHasKeptBytes(FConvert) || (FInputEnded && !FDrained);
  if (header->dwBytesRecorded > 0 && OnBufferFilled) OnBufferFilled(this, lpWaveHdr);
}

void TMMACMConverter::PushPending() {
  PMMWaveHdr own = FHeader;
  // Each pushed buffer is at most BufferSize bytes, and at least 1, and points straight into
  // DstBuffer without copying.
  const int32_t most = Max(BufferSize(), 1);
  while (Pending() > 0 && IsStarted()) {
    const int32_t n = Min(Pending(), most);
    std::memset(static_cast<void*>(own), 0, sizeof(TMMWaveHdr));
    own->lpData = FConvert->DstBuffer + FConvert->ReadIndex;
    own->dwBufferLength = static_cast<uint32_t>(n);
    own->dwBytesRecorded = static_cast<uint32_t>(n);
    FConvert->ReadIndex += n;
    TMMDSPComponent::BufferReady(own);
  }
}

void TMMACMConverter::BufferReady(PWaveHdr lpWaveHdr) {
  if (!IsOpen() || !IsStarted() || FOutput == nullptr) return;
  if (FConvert == nullptr) {
    TMMDSPComponent::BufferReady(lpWaveHdr);
    return;
  }
  const int32_t bytes = static_cast<int32_t>(lpWaveHdr->dwBytesRecorded);
  // The data is split into chunks because SrcBuffer takes one chunk per conversion call; each
  // chunk's output is pushed before the next call overwrites DstBuffer.
  for (int32_t at = 0; at < bytes && IsStarted();) {
    const int32_t piece = Min(FChunkSize, bytes - at);
    std::memcpy(FConvert->SrcBuffer, lpWaveHdr->lpData + at, static_cast<size_t>(piece));
    if (acmDoConvert(FConvert, piece) < 0) ConversionFailed();
    at += piece;
    PushPending();
  }
}
