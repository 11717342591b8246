/*
 * Plans and runs wave-format conversions through the compression manager. acmPlanConvert first
 * asks for a direct stream. When none opens, it takes an intermediate PCM format from
 * PlanIntermediate and recurses from there, recording each format as a byte copy in Steps.
 * acmBeginConvert opens one stream per step and uses each stage's destination buffer as the next
 * stage's source, so the last stage's output ends up in DstBuffer. RunStages pushes a chunk
 * through every stage in order, carrying each stage's unused source bytes to the front of its next
 * call. acmDoneConvert closes the streams and frees every buffer the conversion allocated.
 */
#include "sources/ACMConvert.h"

#include <cstddef>
#include <cstring>
#include <thread>

#include "engine/GlobalMem.h"
#include "engine/ValueHelpers.h"
#include "platform/acm/AcmFormats.h"

namespace {

// Acm() reinterprets one struct as the other, so these checks pin the size and the nBlockAlign
// offset; a layout change then fails to compile instead of passing wrong fields to the manager.
static_assert(sizeof(TAcmWaveFormat) == sizeof(TWaveFormatEx));
static_assert(offsetof(TAcmWaveFormat, nBlockAlign) == offsetof(TWaveFormatEx, nBlockAlign));

// Compared in acmAvailable with the top 16 bits of the value acmGetVersion returns.
constexpr uint32_t kMinimumVersion = 0x0200;
// A plan never needs more than a decoding and a PCM step; this only stops a runaway.
constexpr int kMaxPlanDepth = 4;

const TAcmWaveFormat* Acm(const TWaveFormatEx* Format) { return reinterpret_cast<const TAcmWaveFormat*>(Format); }
TAcmWaveFormat* Acm(TWaveFormatEx* Format) { return reinterpret_cast<TAcmWaveFormat*>(Format); }
const TWaveFormatEx* Wave(const std::vector<uint8_t>& Bytes) {
  return reinterpret_cast<const TWaveFormatEx*>(Bytes.data());
}

// Copies as many bytes as wioSizeOfWaveFormat reports, so a planned step stays valid after the
// format it came from is freed.
std::vector<uint8_t> Bytes(const TWaveFormatEx* Format) {
  const auto* p = reinterpret_cast<const uint8_t*>(Format);
  return std::vector<uint8_t>(p, p + wioSizeOfWaveFormat(Format));
}

// High quality opens streams for non-real-time conversion; low quality adds no flag.
uint32_t OpenFlags(TMMConvertQuality Quality) { return Quality == cqHigh ? ACM_STREAMOPENF_NONREALTIME : 0; }

// A query-only open: no handle is kept, and the result only says whether Source to Dest would open
// with these flags.
bool QueryOpen(const TWaveFormatEx* Source, const TWaveFormatEx* Dest, TMMConvertQuality Quality) {
  return acmStreamOpen(nullptr, nullptr, Acm(Source), Acm(Dest), nullptr, 0, 0,
                       ACM_STREAMOPENF_QUERY | OpenFlags(Quality)) == MMSYSERR_NOERROR;
}

// Into is filled with the manager's suggestion; Flags say which fields already set in Into must be
// kept.
bool Suggest(const TWaveFormatEx* Source, TWaveFormatEx& Into, uint32_t Flags) {
  return acmFormatSuggest(nullptr, Acm(Source), Acm(&Into), sizeof(Into), Flags) == MMSYSERR_NOERROR;
}

// The old Out is freed before With is copied, so With must not point into Out's memory.
void ReplaceFormat(PWaveFormatEx& Out, const TWaveFormatEx* With) {
  GlobalFreeMem(Out);
  Out = wioCopyWaveFormat(With);
}

// The intermediate PCM format to try when no stream goes straight from Source to Dest.
bool PlanIntermediate(const TWaveFormatEx* Source, const TWaveFormatEx* Dest, TMMConvertQuality Quality,
                      TWaveFormatEx& Mid) {
  // Mid starts as PCM at Dest's channels and rate. A PCM source that already has those needs no
  // intermediate, so the result is false. Otherwise the suggestion is tried against Dest, and if
  // Dest cannot be reached from it, the bit depth is flipped and fixed. For example, a 16-bit
  // suggestion is retried at 8 bits.
  constexpr uint32_t kChannelsAndRate = ACM_FORMATSUGGESTF_NCHANNELS | ACM_FORMATSUGGESTF_NSAMPLESPERSEC;
  Mid = TWaveFormatEx{};
  Mid.wFormatTag = WAVE_FORMAT_PCM;
  Mid.nChannels = Dest->nChannels;
  Mid.nSamplesPerSec = Dest->nSamplesPerSec;
  if (Source->wFormatTag == WAVE_FORMAT_PCM) {
    if (Dest->nChannels == Source->nChannels && Dest->nSamplesPerSec == Source->nSamplesPerSec) return false;
    if (!Suggest(Source, Mid, kChannelsAndRate)) return false;
    if (QueryOpen(&Mid, Dest, Quality)) return true;
    Mid.wBitsPerSample = Mid.wBitsPerSample == 16 ? 8 : 16;
    return Suggest(Source, Mid, kChannelsAndRate | ACM_FORMATSUGGESTF_WBITSPERSAMPLE);
  }
  // For a non-PCM source, PCM at Dest's channels and rate is asked for first; failing that, any
  // PCM the codec suggests, leaving the channel and rate change to a later step.
  if (Suggest(Source, Mid, ACM_FORMATSUGGESTF_WFORMATTAG | kChannelsAndRate)) return true;
  Mid = TWaveFormatEx{};
  Mid.wFormatTag = WAVE_FORMAT_PCM;
  return Suggest(Source, Mid, ACM_FORMATSUGGESTF_WFORMATTAG);
}

bool Plan(const TWaveFormatEx* Source, const TWaveFormatEx* Dest, TMMConvertQuality Quality,
          std::vector<std::vector<uint8_t>>& Steps, int Depth) {
  // Recursion ends when the current format equals Dest in tag, bits, channels and rate, or when a
  // direct stream opens; in that second case Dest becomes the last step.
  if (!acmMustConvert(Source, Dest)) return true;
  if (QueryOpen(Source, Dest, Quality)) {
    Steps.push_back(Bytes(Dest));
    return true;
  }
  TWaveFormatEx mid;
  // Depth counts intermediate steps; the intermediate must itself open from Source, so no
  // unreachable step is recorded.
  if (Depth >= kMaxPlanDepth || !PlanIntermediate(Source, Dest, Quality, mid) || !QueryOpen(Source, &mid, Quality))
    return false;
  Steps.push_back(Bytes(&mid));
  return Plan(&mid, Dest, Quality, Steps, Depth + 1);
}

// Each buffer allocated here goes into OwnBuffers for acmDoneConvert to free; a caller's
// SourceBuffer is never recorded.
char* NewBuffer(PACMConvert Convert, uint32_t Size) {
  char* buffer = static_cast<char*>(GlobalAllocMem(static_cast<int32_t>(Size)));
  Convert->OwnBuffers.push_back(buffer);
  return buffer;
}

bool OpenStage(PACMConvert Convert, const TWaveFormatEx* From, const TWaveFormatEx* To, TMMConvertQuality Quality,
               char* Source, uint32_t SourceRoom) {
  // The stage is appended before the open, so after a failure it remains in Stages and
  // acmDoneConvert closes whatever was opened, skipping a null Stream.
  TACMStage& stage = Convert->Stages.emplace_back();
  if (acmStreamOpen(&stage.Stream, nullptr, Acm(From), Acm(To), nullptr, 0, 0, OpenFlags(Quality)) !=
      MMSYSERR_NOERROR)
    return false;
  // DstSize is the output the manager says SourceRoom source bytes may need; zero counts as
  // failure.
  if (acmStreamSize(stage.Stream, SourceRoom, &stage.DstSize, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR ||
      stage.DstSize == 0)
    return false;
  stage.SrcRoom = SourceRoom;
  // Twice the size: the next stage puts the bytes it kept back in front of this output.
  char* dest = NewBuffer(Convert, 2 * stage.DstSize);
  // The lengths are set to the full room for preparing; RunStages lowers them on each call, and
  // acmDoneConvert restores them before unpreparing.
  TAcmStreamHeader& header = stage.Header;
  header.cbStruct = sizeof(TAcmStreamHeader);
  header.pbSrc = reinterpret_cast<uint8_t*>(Source);
  header.cbSrcLength = SourceRoom;
  header.pbDst = reinterpret_cast<uint8_t*>(dest);
  header.cbDstLength = stage.DstSize;
  return acmStreamPrepareHeader(stage.Stream, &header, 0) == MMSYSERR_NOERROR;
}

// Puts the bytes the stage kept back last time in front of the N new ones.
bool JoinKept(TACMStage& Stage, uint32_t N, uint32_t& Length) {
  const uint32_t kept = static_cast<uint32_t>(Stage.Kept);
  if (kept + N > Stage.SrcRoom) return false;
  uint8_t* source = Stage.Header.pbSrc;
  // The new bytes already sit at the start of pbSrc: the caller writes them there for the first
  // stage, and the previous stage writes them there for later stages. Example: SrcRoom 4096, 10
  // kept, N 2000; the new bytes move up by 10 with an overlapping memmove, the kept ones go in
  // front, and Length is 2010.
  if (kept > 0) {
    std::memmove(source + kept, source, N);
    std::memcpy(source, Stage.KeptBytes.data(), kept);
  }
  Length = kept + N;
  return true;
}

int32_t RunStages(PACMConvert Convert, int32_t Bytes, bool End) {
  if (Convert == nullptr) return -1;
  // Bytes is clamped to 0..SrcSize; with SrcSize 8192 and Bytes 10000, only the first 8192 bytes
  // of SrcBuffer are converted.
  uint32_t n = static_cast<uint32_t>(Min(Max(Bytes, 0), Convert->SrcSize));
  Convert->Leftover = false;
  Convert->Flushed = false;
  // Each stage's output count becomes the next stage's input; that output lies at the start of its
  // pbDst, which is the next stage's pbSrc.
  for (TACMStage& stage : Convert->Stages) {
    TAcmStreamHeader& header = stage.Header;
    uint32_t length = 0;
    if (!JoinKept(stage, n, length)) return -1;
    header.cbSrcLength = length;
    header.cbDstLength = stage.DstSize;
    // BLOCKALIGN lets the manager consume only whole source blocks, leaving a remainder that is
    // saved as Kept; END asks it to flush what it holds.
    const uint32_t flags = ACM_STREAMCONVERTF_BLOCKALIGN | (End ? ACM_STREAMCONVERTF_END : 0);
    if (acmStreamConvert(stage.Stream, &header, flags) != MMSYSERR_NOERROR) return -1;
    while ((header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE) == 0) std::this_thread::yield();
    // The unused tail is copied out because the next JoinKept overwrites the start of pbSrc with
    // new data.
    stage.Kept = static_cast<int32_t>(length - header.cbSrcLengthUsed);
    stage.KeptBytes.assign(header.pbSrc + header.cbSrcLengthUsed, header.pbSrc + length);
    if (stage.Kept > 0) Convert->Leftover = true;
    // Flushed is set when any stage, not only the last one, produced nothing on this call.
    if (header.cbDstLengthUsed == 0) Convert->Flushed = true;
    n = header.cbDstLengthUsed;
  }
  Convert->BytesAvail = static_cast<int32_t>(n);
  Convert->ReadIndex = 0;
  return static_cast<int32_t>(n);
}

}  // namespace

// The high 16 bits of the version are compared with kMinimumVersion.
bool acmAvailable() { return (acmGetVersion() >> 16) >= kMinimumVersion; }

// A null on either side means no conversion. Only tag, bits, channels and rate are compared, so
// formats that differ only in block alignment or extra bytes count as equal.
bool acmMustConvert(const TWaveFormatEx* Source, const TWaveFormatEx* Dest) {
  return Source != nullptr && Dest != nullptr &&
         (Source->wFormatTag != Dest->wFormatTag || Source->wBitsPerSample != Dest->wBitsPerSample ||
          Source->nChannels != Dest->nChannels || Source->nSamplesPerSec != Dest->nSamplesPerSec);
}

void acmSuggestPCMFormat(const TWaveFormatEx* Source, PWaveFormatEx& Out) {
  acmSuggestPCMFormatEx(Source, 0, 0, 0, Out);
}

void acmSuggestPCMFormatEx(const TWaveFormatEx* Source, int32_t Bits, int32_t Channels, int32_t Rate,
                           PWaveFormatEx& Out) {
  if (Source == nullptr) {
    GlobalFreeMem(Out);
    return;
  }
  // Without a fixed rate, a source faster than kAcmMaxPlayRate gets the rate AcmPlayRate picks for
  // it.
  if (Rate <= 0 && static_cast<int32_t>(Source->nSamplesPerSec) > kAcmMaxPlayRate)
    Rate = AcmPlayRate(static_cast<int32_t>(Source->nSamplesPerSec));
  // matches means Source is already PCM and agrees with every fixed field, so Out becomes a copy
  // of Source without asking the manager.
  const bool matches = Source->wFormatTag == WAVE_FORMAT_PCM && (Bits <= 0 || Source->wBitsPerSample == Bits) &&
                       (Channels <= 0 || Source->nChannels == Channels) &&
                       (Rate <= 0 || static_cast<int32_t>(Source->nSamplesPerSec) == Rate);
  TWaveFormatEx suggestion{};
  suggestion.wFormatTag = WAVE_FORMAT_PCM;
  // Only the tag and the fields given above 0 are fixed; the manager picks the rest.
  uint32_t flags = ACM_FORMATSUGGESTF_WFORMATTAG;
  if (Bits > 0) { suggestion.wBitsPerSample = static_cast<uint16_t>(Bits); flags |= ACM_FORMATSUGGESTF_WBITSPERSAMPLE; }
  if (Channels > 0) { suggestion.nChannels = static_cast<uint16_t>(Channels); flags |= ACM_FORMATSUGGESTF_NCHANNELS; }
  if (Rate > 0) { suggestion.nSamplesPerSec = static_cast<uint32_t>(Rate); flags |= ACM_FORMATSUGGESTF_NSAMPLESPERSEC; }
  // A suggestion is used only if a stream from Source to it would also open (a query without
  // quality flags); otherwise Out falls back to a copy of Source.
  const bool suggested = !matches && acmAvailable() && Suggest(Source, suggestion, flags) &&
                         acmStreamOpen(nullptr, nullptr, Acm(Source), Acm(&suggestion), nullptr, 0, 0,
                                       ACM_STREAMOPENF_QUERY) == MMSYSERR_NOERROR;
  ReplaceFormat(Out, suggested ? &suggestion : Source);
}

bool acmPlanConvert(const TWaveFormatEx* Source, const TWaveFormatEx* Dest, TMMConvertQuality Quality,
                    std::vector<std::vector<uint8_t>>& Steps) {
  // Steps is cleared first so it never keeps formats from an earlier plan.
  Steps.clear();
  if (!acmAvailable() || Source == nullptr) return false;
  if (!acmMustConvert(Source, Dest)) return true;
  return Plan(Source, Dest, Quality, Steps, 0);
}

// Only whether a plan exists is reported; the steps are discarded.
bool acmQueryConvert(const TWaveFormatEx* Source, const TWaveFormatEx* Dest, TMMConvertQuality Quality) {
  std::vector<std::vector<uint8_t>> steps;
  return acmPlanConvert(Source, Dest, Quality, steps);
}

// A real stream is opened just to ask its size and then closed, so this answers -1 where only a
// planned multi-step chain exists.
int32_t acmSizeOutputData(const TWaveFormatEx* Source, const TWaveFormatEx* Dest, int32_t Bytes) {
  if (!acmAvailable() || Source == nullptr || Dest == nullptr || Bytes < 0) return -1;
  HACMSTREAM stream = nullptr;
  if (acmStreamOpen(&stream, nullptr, Acm(Source), Acm(Dest), nullptr, 0, 0, 0) != MMSYSERR_NOERROR) return -1;
  uint32_t size = 0;
  const bool ok = acmStreamSize(stream, static_cast<uint32_t>(Bytes), &size, ACM_STREAMSIZEF_SOURCE) == MMSYSERR_NOERROR;
  acmStreamClose(stream, 0);
  return ok ? static_cast<int32_t>(size) : -1;
}

PACMConvert acmBeginConvert(const TWaveFormatEx* Source, const TWaveFormatEx* Dest, char* SourceBuffer,
                            TMMConvertQuality Quality, int32_t ChunkSize) {
  std::vector<std::vector<uint8_t>> steps;
  // Also null when no conversion is needed, because the plan then has no steps.
  if (Dest == nullptr || Source == nullptr || Source->nBlockAlign == 0 || ChunkSize <= 0 ||
      !acmPlanConvert(Source, Dest, Quality, steps) || steps.empty())
    return nullptr;
  auto* convert = new TACMConvert;
  const int32_t block = Source->nBlockAlign;
  // A block larger than the chunk still has to fit in one call.
  convert->SrcSize = Max(ChunkSize - ChunkSize % block, block);
  // The source room is four chunks, leaving space for kept bytes in front of a new chunk. Example:
  // ChunkSize 8192 with block 3000 gives SrcSize 6000; with block 10000 it gives 10000.
  const uint32_t room = 4 * static_cast<uint32_t>(convert->SrcSize);
  convert->OwnsSrc = SourceBuffer == nullptr;
  convert->SrcBuffer = SourceBuffer != nullptr ? SourceBuffer : NewBuffer(convert, room);
  char* source = convert->SrcBuffer;
  uint32_t sourceRoom = room;
  const TWaveFormatEx* from = Source;
  // Each stage reads where the previous one writes; its room is that stage's double-size
  // destination buffer.
  for (const auto& step : steps) {
    if (!OpenStage(convert, from, Wave(step), Quality, source, sourceRoom)) {
      acmDoneConvert(convert);
      return nullptr;
    }
    const TACMStage& stage = convert->Stages.back();
    source = reinterpret_cast<char*>(stage.Header.pbDst);
    sourceRoom = 2 * stage.DstSize;
    from = Wave(step);
  }
  convert->DstBuffer = source;
  convert->DstSize = static_cast<int32_t>(convert->Stages.back().DstSize);
  return convert;
}

int32_t acmDoConvert(PACMConvert Convert, int32_t Bytes) { return RunStages(Convert, Bytes, false); }

int32_t acmEndConvert(PACMConvert Convert, int32_t Bytes) { return RunStages(Convert, Bytes, true); }

// Convert is taken by reference and set to null, so a second call does nothing.
void acmDoneConvert(PACMConvert& Convert) {
  if (Convert == nullptr) return;
  for (TACMStage& stage : Convert->Stages) {
    if (stage.Stream == nullptr) continue;
    // The lengths are restored to the values used when preparing, since RunStages changed them.
    if (stage.Header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) {
      stage.Header.cbSrcLength = stage.SrcRoom;
      stage.Header.cbDstLength = stage.DstSize;
      acmStreamUnprepareHeader(stage.Stream, &stage.Header, 0);
    }
    acmStreamClose(stage.Stream, 0);
  }
  for (char*& buffer : Convert->OwnBuffers) GlobalFreeMem(buffer);
  delete Convert;
  Convert = nullptr;
}

// Streams and buffers stay open; only held bytes and output bookkeeping are cleared.
void acmResetConvert(PACMConvert Convert) {
  if (Convert == nullptr) return;
  for (TACMStage& stage : Convert->Stages) {
    stage.Kept = 0;
    stage.KeptBytes.clear();
    acmStreamReset(stage.Stream, 0);
  }
  Convert->BytesAvail = 0;
  Convert->ReadIndex = 0;
  Convert->Leftover = false;
  Convert->Flushed = false;
}

bool acmHasKeptBytes(const TACMConvert* Convert) {
  if (Convert == nullptr) return false;
  for (const TACMStage& stage : Convert->Stages)
    if (stage.Kept > 0) return true;
  return false;
}
