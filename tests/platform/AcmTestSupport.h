#pragma once
// Drives one compression-manager stream over a whole buffer the way a chunked caller does:
// source bytes the stream keeps back are passed again in front of the next chunk, and the
// end is flushed until nothing more comes out.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/acm/Acm.h"

namespace acmtest {

inline const TAcmWaveFormat* AsFormat(const std::vector<uint8_t>& Bytes) {
  return reinterpret_cast<const TAcmWaveFormat*>(Bytes.data());
}

inline TAcmWaveFormat Pcm(int Bits, int Channels, int Rate) {
  TAcmWaveFormat f{};
  f.wFormatTag = 1;
  f.nChannels = static_cast<uint16_t>(Channels);
  f.nSamplesPerSec = static_cast<uint32_t>(Rate);
  f.wBitsPerSample = static_cast<uint16_t>(Bits);
  f.nBlockAlign = static_cast<uint16_t>(Bits * Channels / 8);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  return f;
}

// Returns false when a call fails; Out holds the output up to then.
inline bool ConvertAll(const TAcmWaveFormat* Src, const TAcmWaveFormat* Dst, const std::vector<uint8_t>& Data,
                       uint32_t Chunk, uint32_t OpenFlags, std::vector<uint8_t>& Out) {
  Out.clear();
  HACMSTREAM stream = nullptr;
  if (acmStreamOpen(&stream, nullptr, Src, Dst, nullptr, 0, 0, OpenFlags) != MMSYSERR_NOERROR) return false;
  const uint32_t capacity = 2 * Chunk + Src->nBlockAlign;
  uint32_t dstSize = 0;
  if (acmStreamSize(stream, capacity, &dstSize, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) return false;
  std::vector<uint8_t> src(capacity), dst(dstSize);
  TAcmStreamHeader header{};
  header.cbStruct = sizeof(header);
  header.pbSrc = src.data();
  header.cbSrcLength = capacity;
  header.pbDst = dst.data();
  header.cbDstLength = dstSize;
  bool ok = acmStreamPrepareHeader(stream, &header, 0) == MMSYSERR_NOERROR;
  size_t at = 0;
  uint32_t kept = 0;
  for (int guard = 0; ok && guard < 1000000; ++guard) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(Chunk, Data.size() - at));
    if (n > 0) std::memcpy(src.data() + kept, Data.data() + at, n);
    at += n;
    const bool end = at == Data.size();
    header.cbSrcLength = kept + n;
    const uint32_t flags = ACM_STREAMCONVERTF_BLOCKALIGN | (end ? ACM_STREAMCONVERTF_END : 0);
    ok = acmStreamConvert(stream, &header, flags) == MMSYSERR_NOERROR &&
         (header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE) != 0;
    if (!ok) break;
    Out.insert(Out.end(), dst.begin(), dst.begin() + header.cbDstLengthUsed);
    kept = header.cbSrcLength - header.cbSrcLengthUsed;
    std::memmove(src.data(), src.data() + header.cbSrcLengthUsed, kept);
    if (end && n == 0 && header.cbDstLengthUsed == 0) break;
  }
  ok = acmStreamUnprepareHeader(stream, &header, 0) == MMSYSERR_NOERROR && ok;
  return acmStreamClose(stream, 0) == MMSYSERR_NOERROR && ok && kept == 0;
}

}  // namespace acmtest
