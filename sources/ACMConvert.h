#pragma once
// Conversions between wave formats through the compression manager: one stream where it can
// convert directly, otherwise a planned sequence of streams through intermediate PCM formats.
#include <cstdint>
#include <vector>

#include "engine/WaveFormat.h"
#include "platform/acm/Acm.h"

enum TMMConvertQuality { cqHigh, cqLow };

struct TACMStage {
  HACMSTREAM Stream = nullptr;
  TAcmStreamHeader Header{};
  uint32_t SrcRoom = 0;    // bytes the source buffer can hold, kept-back bytes included
  uint32_t DstSize = 0;
  int32_t Kept = 0;        // source bytes not used by the last call, passed again in front
  std::vector<uint8_t> KeptBytes;
};

struct TACMConvert {
  char* SrcBuffer = nullptr;  // where the caller puts the next source chunk
  char* DstBuffer = nullptr;  // where the last stage's output is read from
  int32_t SrcSize = 0;        // chunk size: whole blocks of the source format
  int32_t DstSize = 0;
  int32_t BytesAvail = 0;
  int32_t ReadIndex = 0;
  bool Leftover = false;
  bool Flushed = false;
  bool OwnsSrc = false;
  std::vector<TACMStage> Stages;
  std::vector<char*> OwnBuffers;
};
using PACMConvert = TACMConvert*;

// The manager is there and at least version 2.00.
bool acmAvailable();

bool acmMustConvert(const TWaveFormatEx* Source, const TWaveFormatEx* Dest);
// Out (freed and replaced with a new heap copy) becomes the PCM format Source is best
// converted to, or a copy of Source when there is none or Source is PCM already. A source above
// the highest playing rate is suggested at a whole fraction of its rate.
void acmSuggestPCMFormat(const TWaveFormatEx* Source, PWaveFormatEx& Out);
// The same with each of Bits, Channels, Rate that is above 0 fixed.
void acmSuggestPCMFormatEx(const TWaveFormatEx* Source, int32_t Bits, int32_t Channels, int32_t Rate,
                           PWaveFormatEx& Out);
bool acmQueryConvert(const TWaveFormatEx* Source, const TWaveFormatEx* Dest, TMMConvertQuality Quality);
// The formats a conversion passes through after Source, Dest last; empty when none is needed.
// False when there is no way.
bool acmPlanConvert(const TWaveFormatEx* Source, const TWaveFormatEx* Dest, TMMConvertQuality Quality,
                    std::vector<std::vector<uint8_t>>& Steps);
// Destination bytes Bytes source bytes convert to through one stream; -1 when it cannot.
int32_t acmSizeOutputData(const TWaveFormatEx* Source, const TWaveFormatEx* Dest, int32_t Bytes);

// SourceBuffer, when given, must hold four chunk sizes; otherwise one is allocated.
PACMConvert acmBeginConvert(const TWaveFormatEx* Source, const TWaveFormatEx* Dest, char* SourceBuffer,
                            TMMConvertQuality Quality, int32_t ChunkSize);
// Converts Bytes (at most one chunk) from SrcBuffer; answers the bytes now in DstBuffer, -1 on failure.
int32_t acmDoConvert(PACMConvert Convert, int32_t Bytes);
// The same for the last data; call again with 0 until it answers 0 to drain every stage.
int32_t acmEndConvert(PACMConvert Convert, int32_t Bytes);
void acmDoneConvert(PACMConvert& Convert);
// Forgets everything in flight (kept-back bytes, pending output, the streams' history), so
// that data from a new position starts clean.
void acmResetConvert(PACMConvert Convert);
// Some stage holds source bytes back for the next call.
bool acmHasKeptBytes(const TACMConvert* Convert);
