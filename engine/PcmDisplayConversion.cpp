/*
 * Wraps one compression-manager stream for display conversion. Begin opens the stream, asks how
 * much output InputBytes of source need, allocates both areas and prepares a single header over
 * them. Convert then reuses that header for each chunk the caller writes into Source(), and End
 * releases everything in reverse order.
 */
#include "engine/PcmDisplayConversion.h"

#include <cstddef>

bool TPcmDisplayConversion::SuggestPCM(const TWaveFormatEx* Source, TWaveFormatEx& Pcm) {
  if (Source == nullptr) return false;
  // The output is zeroed and only its tag set, so the manager picks the rest; its answer counts
  // only if pcmIsValidFormat accepts it too.
  Pcm = TWaveFormatEx{};
  Pcm.wFormatTag = WAVE_FORMAT_PCM;
  return acmFormatSuggest(nullptr, Source, &Pcm, sizeof(Pcm), ACM_FORMATSUGGESTF_WFORMATTAG) == MMSYSERR_NOERROR &&
         pcmIsValidFormat(&Pcm);
}

bool TPcmDisplayConversion::CanConvert(const TWaveFormatEx* Source, const TWaveFormatEx* Pcm) {
  // A query open: it creates no stream, it only reports whether one could be made.
  return acmStreamOpen(nullptr, nullptr, Source, Pcm, nullptr, 0, 0, ACM_STREAMOPENF_QUERY) == MMSYSERR_NOERROR;
}

bool TPcmDisplayConversion::Begin(const TWaveFormatEx* Source, const TWaveFormatEx* Pcm, int32_t InputBytes) {
  // Any earlier stream and its areas go first, so a failed Begin leaves nothing held.
  End();
  if (InputBytes <= 0) return false;
  if (acmStreamOpen(&FStream, nullptr, Source, Pcm, nullptr, 0, 0, 0) != MMSYSERR_NOERROR) {
    FStream = nullptr;
    return false;
  }
  uint32_t outputBytes = 0;
  // The output area is sized by the manager for InputBytes of source; a size of zero counts as
  // failure.
  if (acmStreamSize(FStream, static_cast<uint32_t>(InputBytes), &outputBytes, ACM_STREAMSIZEF_SOURCE) !=
          MMSYSERR_NOERROR ||
      outputBytes == 0) {
    End();
    return false;
  }
  FSource.assign(static_cast<size_t>(InputBytes), 0);
  FOutput.assign(outputBytes, 0);
  FHeader = TAcmStreamHeader{};
  FHeader.cbStruct = sizeof(FHeader);
  FHeader.pbSrc = FSource.data();
  FHeader.cbSrcLength = static_cast<uint32_t>(InputBytes);
  FHeader.pbDst = FOutput.data();
  FHeader.cbDstLength = outputBytes;
  if (acmStreamPrepareHeader(FStream, &FHeader, 0) != MMSYSERR_NOERROR) {
    End();
    return false;
  }
  return true;
}

int32_t TPcmDisplayConversion::Convert(int32_t Bytes) {
  if (FStream == nullptr || Bytes <= 0 || Bytes > static_cast<int32_t>(FSource.size())) return -1;
  FHeader.cbSrcLength = static_cast<uint32_t>(Bytes);
  FHeader.cbDstLengthUsed = 0;
  // With block alignment only whole source blocks are converted; the result is the output the
  // manager actually produced.
  if (acmStreamConvert(FStream, &FHeader, ACM_STREAMCONVERTF_BLOCKALIGN) != MMSYSERR_NOERROR) return -1;
  return static_cast<int32_t>(FHeader.cbDstLengthUsed);
}

void TPcmDisplayConversion::End() {
  if (FStream != nullptr) {
    // The header is unprepared only if preparing it succeeded, and before its stream is closed.
    if (FHeader.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) acmStreamUnprepareHeader(FStream, &FHeader, 0);
    acmStreamClose(FStream, 0);
    FStream = nullptr;
  }
  FHeader = TAcmStreamHeader{};
  FSource.clear();
  FOutput.clear();
}
