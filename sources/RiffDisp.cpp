/*
 * Keeps the DISP chunks of a RIFF file as a singly linked list of items, each holding a clipboard
 * format, the data as read and an optional replacement set by the caller. Reading appends one item
 * per chunk, and RiffDispData gives the replacement first, so writing and copying both see the
 * current data. Writing emits only text and device-independent bitmap items, trimmed to the size
 * their contents claim. All data buffers come from GlobalAllocMem and are released by
 * RiffFreeDISP.
 */
#include "sources/RiffDisp.h"

#include <climits>
#include <cstring>
#include <new>

#include "engine/GlobalMem.h"

namespace {

// Turns a std::bad_alloc from GlobalAllocMem into nullptr, so callers can report riffErrNoMemory
// instead of throwing.
char* Allocate(int32_t Size) {
  try {
    return static_cast<char*>(GlobalAllocMem(Size));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

uint32_t ReadLE32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Bytes of a device-independent bitmap: header, colour table and bits, as its header says,
// but never more than the item holds.
int32_t BitmapSize(const char* Data, int32_t Held) {
  // 40 bytes is the size of a BITMAPINFOHEADER; anything shorter is written whole.
  if (Held < 40) return Held;
  const int64_t headerSize = ReadLE32(Data);
  const auto width = static_cast<int32_t>(ReadLE32(Data + 4));
  const auto height = static_cast<int32_t>(ReadLE32(Data + 8));
  uint16_t bits;
  std::memcpy(&bits, Data + 14, 2);
  const int64_t imageSize = ReadLE32(Data + 20);
  const int64_t used = ReadLE32(Data + 32);
  // With no colours-used count, 8 bits or fewer imply a full table: 8 bits give 256 entries of 4
  // bytes.
  const int64_t colours = used != 0 ? used : (bits <= 8 ? (int64_t{1} << bits) : 0);
  // Each row is padded to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes.
  const int64_t stride = ((static_cast<int64_t>(width < 0 ? -int64_t{width} : width) * bits + 31) / 32) * 4;
  const int64_t rows = height < 0 ? -int64_t{height} : height;
  // A header claiming more than the item holds is cut to the item anyway.
  if (imageSize == 0 && rows != 0 && stride > Held / rows) return Held;
  const int64_t bitsSize = imageSize != 0 ? imageSize : stride * rows;
  const int64_t total = headerSize + colours * 4 + bitsSize;
  // Example: header 40, 8 bits, width 10, height 2 and no image size give 40 + 1024 + 2 * 12 =
  // 1088 bytes. A total that is not positive or not below Held falls back to Held.
  return total > 0 && total < Held ? static_cast<int32_t>(total) : Held;
}

int32_t WriteItem(HMMIO Handle, const TDisp* Item) {
  int32_t size = 0;
  const char* data = RiffDispData(Item, size);
  if (data == nullptr || size <= 0) return 0;
  // Text is cut at its first zero; a single terminating zero is written separately below, so "AB"
  // followed by junk becomes "AB" and one zero.
  if (Item->Format == CF_TEXT) size = static_cast<int32_t>(strnlen(data, static_cast<size_t>(size)));
  else if (Item->Format == CF_DIB) size = BitmapSize(data, size);
  else return 0;
  MMCKINFO chunk{mmioFOURCC('D', 'I', 'S', 'P'), 0, 0, 0, 0};
  if (mmioCreateChunk(Handle, &chunk, 0) != 0) return riffErrIO;
  // The chunk holds the 4-byte format number followed by the data.
  if (mmioWrite(Handle, &Item->Format, 4) != 4 || mmioWrite(Handle, data, size) != size) return riffErrIO;
  if (Item->Format == CF_TEXT) {
    const char zero = 0;
    if (mmioWrite(Handle, &zero, 1) != 1) return riffErrIO;
  }
  return mmioAscend(Handle, &chunk, 0) == 0 ? 0 : riffErrIO;
}

}  // namespace

int32_t RiffInitDISP(TDispList*& List) {
  List = new (std::nothrow) TDispList{nullptr};
  return List == nullptr ? riffErrNoMemory : 0;
}

void RiffFreeDISP(TDispList*& List, bool FreeHead) {
  if (List == nullptr) return;
  for (TDisp* item = List->First; item != nullptr;) {
    TDisp* next = item->Next;
    GlobalFreeMem(item->Data);
    GlobalFreeMem(item->Own);
    delete item;
    item = next;
  }
  List->First = nullptr;
  if (FreeHead) {
    delete List;
    List = nullptr;
  }
}

int32_t RiffReadDISP(HMMIO Handle, const MMCKINFO* Chunk, TDispList* List) {
  if (Handle == nullptr || Chunk == nullptr || List == nullptr) return riffErrBadParam;
  // A chunk too small for its format number says nothing; it is passed over.
  if (Chunk->cksize < 4) return 0;
  uint32_t format = 0;
  if (mmioRead(Handle, &format, 4) != 4) return riffErrIO;
  // The item keeps the data after the format number; a chunk of exactly 4 bytes gives an item with
  // a format only.
  const int64_t size = static_cast<int64_t>(Chunk->cksize) - 4;
  if (size >= INT32_MAX) return riffErrNoMemory;
  auto* item = new (std::nothrow) TDisp{format, 0, nullptr, 0, nullptr, 0, nullptr};
  if (item == nullptr) return riffErrNoMemory;
  if (size > 0) {
    // One byte more, so that a text item always ends in a zero.
    item->Data = Allocate(static_cast<int32_t>(size) + 1);
    if (item->Data == nullptr) {
      delete item;
      return riffErrNoMemory;
    }
    if (mmioRead(Handle, item->Data, static_cast<int32_t>(size)) != size) {
      GlobalFreeMem(item->Data);
      delete item;
      return riffErrIO;
    }
    item->Size = static_cast<int32_t>(size);
  }
  RiffInsertDISP(List, item);
  return 0;
}

int32_t RiffWriteDISP(HMMIO Handle, const TDispList* List) {
  if (Handle == nullptr || List == nullptr) return riffErrBadParam;
  for (const TDisp* item = List->First; item != nullptr; item = item->Next) {
    const int32_t result = WriteItem(Handle, item);
    // The first failure ends writing; the chunks already written stay in the file.
    if (result != 0) return result;
  }
  return 0;
}

int32_t RiffCopyDISP(TDispList* Destination, const TDispList* Source) {
  if (Destination == nullptr || Source == nullptr) return riffErrBadParam;
  // The destination is emptied first. Each copy holds the source's current data as its
  // replacement, so the source's split between read and replaced data is not kept.
  RiffFreeDISP(Destination, false);
  for (const TDisp* item = Source->First; item != nullptr; item = item->Next) {
    int32_t size = 0;
    const char* data = RiffDispData(item, size);
    if (data == nullptr || size <= 0) continue;
    TDisp* copy = RiffCreateDISP(item->Format, data, size);
    if (copy == nullptr) return riffErrNoMemory;
    RiffInsertDISP(Destination, copy);
  }
  return 0;
}

TDisp* RiffCreateDISP(uint32_t Format, const void* Data, int32_t Size) {
  auto* item = new (std::nothrow) TDisp{Format, 0, nullptr, 0, nullptr, 0, nullptr};
  if (item == nullptr) return nullptr;
  // With null data or a size of 0, the item is created with no data at all.
  if (RiffModifyDISP(item, Data, Size) != 0) {
    delete item;
    return nullptr;
  }
  return item;
}

void RiffInsertDISP(TDispList* List, TDisp* Item) {
  if (List == nullptr || Item == nullptr) return;
  TDisp** tail = &List->First;
  while (*tail != nullptr) tail = &(*tail)->Next;
  *tail = Item;
}

int32_t RiffModifyDISP(TDisp* Item, const void* Data, int32_t Size) {
  if (Item == nullptr) return riffErrBadParam;
  char* copy = nullptr;
  if (Data != nullptr && Size > 0) {
    // Kept with one zero byte more, so that a text item always ends.
    if (Size >= INT32_MAX) return riffErrNoMemory;
    // The copy is made before the old replacement is freed, so on failure the item is left as it
    // was.
    copy = Allocate(Size + 1);
    if (copy == nullptr) return riffErrNoMemory;
    std::memcpy(copy, Data, static_cast<size_t>(Size));
  }
  GlobalFreeMem(Item->Own);
  Item->Own = copy;
  // Null data or a size of 0 clears the replacement, and RiffDispData then falls back to the data
  // as read.
  Item->OwnSize = copy != nullptr ? Size : 0;
  return 0;
}

const char* RiffDispData(const TDisp* Item, int32_t& Size) {
  Size = 0;
  if (Item == nullptr) return nullptr;
  if (Item->Own != nullptr) {
    Size = Item->OwnSize;
    return Item->Own;
  }
  Size = Item->Size;
  return Item->Data;
}
