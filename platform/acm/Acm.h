#pragma once
// The compression manager: suggests a PCM format for a wave format, says whether one format
// can be turned into another, and converts in chunks through streams. It offers PCM to PCM
// (bit depth, channels, sample rate) and decoders from the common WAV codecs to PCM.
#include <cstdint>

#include "platform/MMResult.h"
#include "platform/waveout/WaveRecords.h"

// The wave format record, followed by cbSize bytes of codec data.
using TAcmWaveFormat = TWaveFormatEx;

struct TAcmStreamHeader {
  uint32_t cbStruct;
  uint32_t fdwStatus;
  uintptr_t dwUser;
  uint8_t* pbSrc;
  uint32_t cbSrcLength;
  uint32_t cbSrcLengthUsed;
  uintptr_t dwSrcUser;
  uint8_t* pbDst;
  uint32_t cbDstLength;
  uint32_t cbDstLengthUsed;
  uintptr_t dwDstUser;
  uint32_t dwReservedDriver[10];
};

class TAcmStream;
using HACMSTREAM = TAcmStream*;
constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
constexpr MMRESULT ACMERR_BUSY = 513;
constexpr MMRESULT ACMERR_UNPREPARED = 514;

constexpr uint16_t WAVE_FORMAT_ADPCM = 0x0002;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 0x0003;
constexpr uint16_t WAVE_FORMAT_ALAW = 0x0006;
constexpr uint16_t WAVE_FORMAT_MULAW = 0x0007;
constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011;
constexpr uint16_t WAVE_FORMAT_GSM610 = 0x0031;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

constexpr uint32_t ACM_FORMATSUGGESTF_WFORMATTAG = 0x00010000;
constexpr uint32_t ACM_FORMATSUGGESTF_NCHANNELS = 0x00020000;
constexpr uint32_t ACM_FORMATSUGGESTF_NSAMPLESPERSEC = 0x00040000;
constexpr uint32_t ACM_FORMATSUGGESTF_WBITSPERSAMPLE = 0x00080000;

constexpr uint32_t ACM_STREAMOPENF_QUERY = 0x00000001;
constexpr uint32_t ACM_STREAMOPENF_ASYNC = 0x00000002;
constexpr uint32_t ACM_STREAMOPENF_NONREALTIME = 0x00000004;

constexpr uint32_t ACM_STREAMSIZEF_SOURCE = 0x00000000;
constexpr uint32_t ACM_STREAMSIZEF_DESTINATION = 0x00000001;

constexpr uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 0x00000004;
constexpr uint32_t ACM_STREAMCONVERTF_START = 0x00000010;
constexpr uint32_t ACM_STREAMCONVERTF_END = 0x00000020;

constexpr uint32_t ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
constexpr uint32_t ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;
constexpr uint32_t ACMSTREAMHEADER_STATUSF_INQUEUE = 0x00100000;

// Version 0xMMmmbbbb; 0 means no compression manager.
uint32_t acmGetVersion();
// Makes acmGetVersion answer Version until acmEndSimulation, so that a machine without the
// manager (0), or with an old one, can be tried.
void acmSimulateVersion(uint32_t Version);
void acmEndSimulation();

// Fills Dst (cbDst bytes) with a PCM format Src can be converted to; the fields named by the
// flags are taken from Dst as given.
MMRESULT acmFormatSuggest(void* Driver, const TAcmWaveFormat* Src, TAcmWaveFormat* Dst, uint32_t cbDst,
                          uint32_t Flags);

// With ACM_STREAMOPENF_QUERY only says whether the conversion is possible (Stream may be null).
// ACM_STREAMOPENF_NONREALTIME asks for the best quality rather than the fastest conversion.
MMRESULT acmStreamOpen(HACMSTREAM* Stream, void* Driver, const TAcmWaveFormat* Src, const TAcmWaveFormat* Dst,
                       void* Filter, uintptr_t Callback, uintptr_t Instance, uint32_t Flags);
MMRESULT acmStreamClose(HACMSTREAM Stream, uint32_t Flags);
// The destination bytes Input source bytes may need (ACM_STREAMSIZEF_SOURCE), or the source
// bytes that fill Input destination bytes (ACM_STREAMSIZEF_DESTINATION).
MMRESULT acmStreamSize(HACMSTREAM Stream, uint32_t Input, uint32_t* Output, uint32_t Flags);
MMRESULT acmStreamPrepareHeader(HACMSTREAM Stream, TAcmStreamHeader* Header, uint32_t Flags);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM Stream, TAcmStreamHeader* Header, uint32_t Flags);
// Converts synchronously; the header is marked done on return. Source bytes the stream did not
// use (a part block under ACM_STREAMCONVERTF_BLOCKALIGN) are the caller's to pass again.
// ACM_STREAMCONVERTF_END marks the last data: everything is used and held-back output drained
// (call again with no source until nothing more comes out).
MMRESULT acmStreamConvert(HACMSTREAM Stream, TAcmStreamHeader* Header, uint32_t Flags);
MMRESULT acmStreamReset(HACMSTREAM Stream, uint32_t Flags);
