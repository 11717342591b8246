#pragma once
// The INFO list of a RIFF file: one entry per known field, holding either the offset of the
// field's text in the list as read or a replacement text of its own.
#include <cstdint>

#include "platform/mmio/Mmio.h"
#include "sources/RiffCodes.h"

struct TInfoField {
  const char* Id;
  const char* Name;
  const char* Description;
};

// The known INFO fields in table order; the table ends with an empty row.
const TInfoField* RiffInfoFields();
int32_t RiffInfoFieldCount();

constexpr uint16_t riffInfoReplaced = 1;
constexpr uint16_t riffInfoDeleted = 2;

struct TInfoData {
  int16_t Index;        // row of the field table
  uint16_t Flags;       // riffInfoReplaced, riffInfoDeleted
  uint32_t TextOffset;  // offset of the text in the raw list data, 0 = none
  char* Text;           // own text (GlobalAllocMem), nullptr = none
  TInfoData* Next;
};

struct TInfoChunk {
  char* Data;       // the list as read, without the "INFO" form type; zero-terminated
  int32_t Length;
  TInfoData* First;
};

// A new list with one entry per table row (riffErrNoMemory when memory runs out).
int32_t RiffInitINFO(TInfoChunk*& List);
void RiffFreeINFO(TInfoChunk*& List);
// Reads the data of a "LIST"/"INFO" chunk the file is positioned in (after the form type).
int32_t RiffReadINFO(HMMIO Handle, const MMCKINFO* ListChunk, TInfoChunk* List);
void RiffParseINFO(TInfoChunk* List);
// Writes a "LIST"/"INFO" chunk holding every field that has text; nothing when none has.
int32_t RiffWriteINFO(HMMIO Handle, const TInfoChunk* List);
int32_t RiffCopyInfo(TInfoChunk* Destination, const TInfoChunk* Source);
// The entry whose table id is Id, nullptr if none.
TInfoData* RiffFindPIINFO(const TInfoChunk* List, FOURCC Id);
// The table row of Id, -1 if the table does not know it.
int32_t RiffFindaINFO(FOURCC Id);
// Takes ownership of Text (GlobalAllocMem, may be nullptr).
void RiffModifyINFO(TInfoChunk* List, TInfoData* Item, uint16_t Flags, char* Text, uint32_t Offset);
// The field's current text, nullptr if it has none.
const char* RiffInfoText(const TInfoChunk* List, const TInfoData* Item);
// A GlobalAllocMem copy of Text for RiffModifyINFO.
char* RiffCopyText(const char* Text);
