#pragma once
// The DISP chunks of a RIFF file: how the file is shown on the clipboard, as text or bitmap.
#include <cstdint>

#include "platform/mmio/Mmio.h"
#include "sources/RiffCodes.h"

constexpr uint32_t CF_TEXT = 1;
constexpr uint32_t CF_DIB = 8;

struct TDisp {
  uint32_t Format;   // clipboard format number
  uint16_t Flags;
  char* Data;        // the data as read (GlobalAllocMem)
  int32_t Size;
  char* Own;         // a replacement set by the caller (GlobalAllocMem)
  int32_t OwnSize;
  TDisp* Next;
};

struct TDispList {
  TDisp* First;
};

int32_t RiffInitDISP(TDispList*& List);
// Frees the items, and the list itself when FreeHead is set.
void RiffFreeDISP(TDispList*& List, bool FreeHead);
// Reads the chunk the file is positioned in (after its header) into a new item at the tail.
int32_t RiffReadDISP(HMMIO Handle, const MMCKINFO* Chunk, TDispList* List);
// Writes a "DISP" chunk for every text or bitmap item that has data.
int32_t RiffWriteDISP(HMMIO Handle, const TDispList* List);
int32_t RiffCopyDISP(TDispList* Destination, const TDispList* Source);
// A new item holding a copy of Data (nullptr when memory runs out).
TDisp* RiffCreateDISP(uint32_t Format, const void* Data, int32_t Size);
void RiffInsertDISP(TDispList* List, TDisp* Item);
// Replaces the item's data by a copy of Data.
int32_t RiffModifyDISP(TDisp* Item, const void* Data, int32_t Size);
// The item's current data: its replacement if set, else the data as read.
const char* RiffDispData(const TDisp* Item, int32_t& Size);
