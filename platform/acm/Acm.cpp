/*
 * Implements the compression manager's entry points on top of the format helpers and the stream
 * class. Source and destination formats are described and checked against the offered conversions
 * before a suggestion is made or a stream is opened. A stream handle is a TAcmStream pointer
 * created by acmStreamOpen and deleted by acmStreamClose. Headers must be prepared before a
 * convert, which clears the done flag and the used counts and then lets the stream convert. The
 * reported version can be replaced by a simulated one, and a simulated zero makes every open fail.
 */
#include "platform/acm/Acm.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/acm/AcmFormats.h"
#include "platform/acm/AcmStream.h"

namespace {

// Version 4.00, build 0.
constexpr uint32_t kAcmVersion = 0x04000000;
std::atomic<bool> gSimulating{false};
std::atomic<uint32_t> gSimulatedVersion{0};

constexpr uint32_t kSuggestFields = ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS |
                                    ACM_FORMATSUGGESTF_NSAMPLESPERSEC | ACM_FORMATSUGGESTF_WBITSPERSAMPLE;
constexpr uint32_t kOpenFlags = ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_ASYNC | ACM_STREAMOPENF_NONREALTIME;

bool IsPrepared(const TAcmStreamHeader* Header) {
  return (Header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) != 0;
}

}  // namespace

uint32_t acmGetVersion() { return gSimulating.load() ? gSimulatedVersion.load() : kAcmVersion; }

void acmSimulateVersion(uint32_t Version) {
  // The version is stored before the flag, so a reader that sees the flag set also sees the new
  // version.
  gSimulatedVersion.store(Version);
  gSimulating.store(true);
}

void acmEndSimulation() { gSimulating.store(false); }

MMRESULT acmFormatSuggest(void*, const TAcmWaveFormat* Src, TAcmWaveFormat* Dst, uint32_t cbDst, uint32_t Flags) {
  if (Src == nullptr || Dst == nullptr || cbDst < sizeof(TAcmWaveFormat)) return MMSYSERR_INVALPARAM;
  // Only the four field flags are accepted; any other bit fails before the source is examined.
  if ((Flags & ~kSuggestFields) != 0) return MMSYSERR_INVALFLAG;
  TAcmSource source;
  if (!AcmDescribeSource(Src, source)) return ACMERR_NOTPOSSIBLE;
  // Asking to keep the destination's format tag succeeds only for tag 1; any other tag is refused.
  if ((Flags & ACM_FORMATSUGGESTF_WFORMATTAG) && Dst->wFormatTag != 1) return ACMERR_NOTPOSSIBLE;
  // The defaults are 8 bits only for an 8-bit PCM source, 16 bits otherwise, at most two channels,
  // and the source rate. For example, a 6-channel 24-bit PCM source at 48000 Hz yields 16-bit
  // stereo at 48000 Hz unless the flags take fields from Dst.
  int32_t bits = source.Codec == TAcmCodec::Pcm && source.Bits == 8 ? 8 : 16;
  int32_t channels = std::min(source.Channels, 2);
  int32_t rate = source.Rate;
  if (Flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) bits = Dst->wBitsPerSample;
  if (Flags & ACM_FORMATSUGGESTF_NCHANNELS) channels = Dst->nChannels;
  if (Flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) rate = static_cast<int32_t>(Dst->nSamplesPerSec);
  TAcmWaveFormat suggestion;
  AcmBuildPcmFormat(&suggestion, bits, channels, rate);
  TAcmTarget target;
  // The suggestion is checked like any open target, so fields taken from Dst that no conversion
  // offers give ACMERR_NOTPOSSIBLE and leave Dst unchanged.
  if (!AcmDescribeTarget(&suggestion, target) || !AcmConversionOffered(source, target)) return ACMERR_NOTPOSSIBLE;
  *Dst = suggestion;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(HACMSTREAM* Stream, void*, const TAcmWaveFormat* Src, const TAcmWaveFormat* Dst, void*,
                       uintptr_t, uintptr_t, uint32_t Flags) {
  // The handle is cleared first, so every failure path leaves null in it.
  if (Stream != nullptr) *Stream = nullptr;
  if (Src == nullptr || Dst == nullptr) return MMSYSERR_INVALPARAM;
  if ((Flags & ~kOpenFlags) != 0) return MMSYSERR_INVALFLAG;
  // kAcmVersion is non-zero, so only a simulated zero version refuses opens, and it refuses
  // queries too.
  if (acmGetVersion() == 0) return ACMERR_NOTPOSSIBLE;
  TAcmSource source;
  TAcmTarget target;
  if (!AcmDescribeSource(Src, source) || !AcmDescribeTarget(Dst, target) || !AcmConversionOffered(source, target))
    return ACMERR_NOTPOSSIBLE;
  // A query returns after the checks without creating a stream, so Stream may be null for it.
  if (Flags & ACM_STREAMOPENF_QUERY) return MMSYSERR_NOERROR;
  if (Stream == nullptr) return MMSYSERR_INVALPARAM;
  auto* stream = new (std::nothrow) TAcmStream(source, target, (Flags & ACM_STREAMOPENF_NONREALTIME) != 0);
  if (stream == nullptr) return MMSYSERR_NOMEM;
  // A stream that was constructed but fails IsValid is deleted and reported as out of memory.
  if (!stream->IsValid()) {
    delete stream;
    return MMSYSERR_NOMEM;
  }
  *Stream = stream;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM Stream, uint32_t) {
  if (Stream == nullptr) return MMSYSERR_INVALHANDLE;
  // The handle must come from acmStreamOpen and must not be used after this call.
  delete Stream;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM Stream, uint32_t Input, uint32_t* Output, uint32_t Flags) {
  if (Stream == nullptr) return MMSYSERR_INVALHANDLE;
  if (Output == nullptr) return MMSYSERR_INVALPARAM;
  if (Flags == ACM_STREAMSIZEF_SOURCE) {
    *Output = Stream->DestBytesFor(Input);
  } else if (Flags == ACM_STREAMSIZEF_DESTINATION) {
    *Output = Stream->SourceBytesFor(Input);
  } else {
    return MMSYSERR_INVALFLAG;
  }
  // A zero size for a non-zero input means the size cannot be converted; a zero input succeeds
  // with whatever size the stream reports.
  return *Output == 0 && Input > 0 ? ACMERR_NOTPOSSIBLE : MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM Stream, TAcmStreamHeader* Header, uint32_t) {
  if (Stream == nullptr) return MMSYSERR_INVALHANDLE;
  if (Header == nullptr || Header->cbStruct < sizeof(TAcmStreamHeader) || Header->pbSrc == nullptr ||
      Header->pbDst == nullptr)
    return MMSYSERR_INVALPARAM;
  // Prepared and done are set together, so a fresh header reads as finished before its first
  // convert.
  Header->fdwStatus = ACMSTREAMHEADER_STATUSF_PREPARED | ACMSTREAMHEADER_STATUSF_DONE;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM Stream, TAcmStreamHeader* Header, uint32_t) {
  if (Stream == nullptr) return MMSYSERR_INVALHANDLE;
  if (Header == nullptr) return MMSYSERR_INVALPARAM;
  if (!IsPrepared(Header)) return ACMERR_UNPREPARED;
  Header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM Stream, TAcmStreamHeader* Header, uint32_t Flags) {
  if (Stream == nullptr) return MMSYSERR_INVALHANDLE;
  if (Header == nullptr || Header->cbStruct < sizeof(TAcmStreamHeader)) return MMSYSERR_INVALPARAM;
  if (!IsPrepared(Header)) return ACMERR_UNPREPARED;
  // A header still marked as queued is refused as busy and its fields are left as they are.
  if (Header->fdwStatus & ACMSTREAMHEADER_STATUSF_INQUEUE) return ACMERR_BUSY;
  Header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
  // The used counts are zeroed before the stream runs, so a convert that fails early reports
  // nothing consumed or produced.
  Header->cbSrcLengthUsed = 0;
  Header->cbDstLengthUsed = 0;
  return Stream->Convert(*Header, Flags);
}

MMRESULT acmStreamReset(HACMSTREAM Stream, uint32_t) {
  if (Stream == nullptr) return MMSYSERR_INVALHANDLE;
  // Returns success for any non-null handle, whatever the stream's Reset does.
  Stream->Reset();
  return MMSYSERR_NOERROR;
}
