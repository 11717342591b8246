/*
 * Manages the INFO list of a RIFF file against a fixed table of known fields. RiffInitINFO creates
 * one entry per table row. RiffReadINFO loads the raw list, and RiffParseINFO records where each
 * entry's text sits in that raw data. RiffModifyINFO gives an entry a text of its own or marks it
 * deleted. RiffInfoText resolves the current text, and RiffWriteINFO writes what it returns: own
 * text first, then nothing if deleted, else the text as read.
 */
#include "sources/RiffInfo.h"

#include <climits>
#include <cstring>
#include <new>

#include "engine/GlobalMem.h"

namespace {

// Rows are sorted by their four-letter ids; an entry's Index is its row, and the all-null last row
// only marks the end.
constexpr TInfoField kFields[] = {
    {"IARL", "Archival Location", "Indicates where the subject of the file is archived."},
    {"IART", "Artist", "Lists the artist of the original subject of the file."},
    {"ICMS", "Commissioned", "Lists the name of the person or organization that commissioned the subject of the file."},
    {"ICMT", "Comments", "Provides general comments about the file or the subject of the file."},
    {"ICOP", "Copyright", "Records the copyright information for the file."},
    {"ICRD", "Creation date", "Specifies the date the subject of the file was created."},
    {"ICRP", "Cropped", "Describes whether an image has been cropped and, if so, how it was cropped."},
    {"IDIM", "Dimensions", "Specifies the size of the original subject of the file."},
    {"IDPI", "Dots Per Inch", "Stores the dots per inch setting of the digitizer used to produce the file."},
    {"IENG", "Engineer", "Stores the name of the engineer who worked on the file."},
    {"IGNR", "Genre", "Describes the original work, such as landscape, portrait or still life."},
    {"IKEY", "Keywords", "Provides a list of keywords that refer to the file or subject of the file."},
    {"ILGT", "Lightness", "Describes the changes in lightness settings on the digitizer required to produce the file."},
    {"IMED", "Medium", "Describes the original subject of the file, such as record, CD or tape."},
    {"INAM", "Name", "Stores the title of the subject of the file."},
    {"IPLT", "Palette Setting", "Specifies the number of colors requested when digitizing an image."},
    {"IPRD", "Product", "Specifies the name of the title the file was originally intended for."},
    {"ISBJ", "Subject", "Describes the contents of the file."},
    {"ISFT", "Software", "Identifies the name of the software package used to create the file."},
    {"ISHP", "Sharpness", "Identifies the changes in sharpness for the digitizer required to produce the file."},
    {"ISRC", "Source", "Identifies the name of the person or organization who supplied the original subject of the file."},
    {"ISRF", "Source Form", "Identifies the original form of the material that was digitized."},
    {"ITCH", "Technician", "Identifies the technician who digitized the subject file."},
    {nullptr, nullptr, nullptr},
};

// 23 fields: the end row is not counted.
constexpr int32_t kFieldCount = static_cast<int32_t>(sizeof(kFields) / sizeof(kFields[0])) - 1;

// Index must be a real row below kFieldCount; the end row has no id to read.
FOURCC FieldId(int32_t Index) {
  const char* id = kFields[Index].Id;
  return mmioFOURCC(id[0], id[1], id[2], id[3]);
}

const char* RawText(const TInfoChunk* List, const TInfoData* Item) {
  // An offset of 0 means the field was not found, since a text always follows its 8-byte header
  // and so starts at offset 8 or later.
  if (List == nullptr || List->Data == nullptr || Item->TextOffset == 0) return nullptr;
  if (Item->TextOffset > static_cast<uint32_t>(List->Length)) return nullptr;
  return List->Data + Item->TextOffset;
}

bool SameText(const char* a, const char* b) {
  const bool aEmpty = a == nullptr || a[0] == '\0';
  const bool bEmpty = b == nullptr || b[0] == '\0';
  if (aEmpty || bEmpty) return aEmpty && bEmpty;
  return std::strcmp(a, b) == 0;
}

bool HasText(const char* Text) { return Text != nullptr && Text[0] != '\0'; }

int32_t WriteField(HMMIO Handle, FOURCC Id, const char* Text) {
  MMCKINFO chunk{Id, 0, 0, 0, 0};
  if (mmioCreateChunk(Handle, &chunk, 0) != 0) return riffErrIO;
  // The size includes the terminating zero, so "abc" is written as 4 bytes; ascending adds the pad
  // byte that an odd size needs.
  const auto size = static_cast<int32_t>(std::strlen(Text) + 1);
  if (mmioWrite(Handle, Text, size) != size) return riffErrIO;
  return mmioAscend(Handle, &chunk, 0) == 0 ? 0 : riffErrIO;
}

}  // namespace

const TInfoField* RiffInfoFields() { return kFields; }
int32_t RiffInfoFieldCount() { return kFieldCount; }

int32_t RiffInitINFO(TInfoChunk*& List) {
  List = new (std::nothrow) TInfoChunk{nullptr, 0, nullptr};
  if (List == nullptr) return riffErrNoMemory;
  TInfoData** tail = &List->First;
  for (int32_t i = 0; i < kFieldCount; ++i) {
    *tail = new (std::nothrow) TInfoData{static_cast<int16_t>(i), 0, 0, nullptr, nullptr};
    if (*tail == nullptr) {
      RiffFreeINFO(List);
      return riffErrNoMemory;
    }
    tail = &(*tail)->Next;
  }
  return 0;
}

void RiffFreeINFO(TInfoChunk*& List) {
  if (List == nullptr) return;
  for (TInfoData* item = List->First; item != nullptr;) {
    TInfoData* next = item->Next;
    GlobalFreeMem(item->Text);
    delete item;
    item = next;
  }
  GlobalFreeMem(List->Data);
  delete List;
  List = nullptr;
}

int32_t RiffReadINFO(HMMIO Handle, const MMCKINFO* ListChunk, TInfoChunk* List) {
  if (Handle == nullptr || ListChunk == nullptr || List == nullptr) return riffErrBadParam;
  // The chunk size counts the 4-byte INFO form type, which the caller has already read.
  const int64_t length = static_cast<int64_t>(ListChunk->cksize) - 4;
  // An empty list leaves the entries as they are.
  if (length <= 0) return 0;
  if (length >= INT32_MAX) return riffErrNoMemory;
  // A second INFO list in the same file replaces the first.
  GlobalFreeMem(List->Data);
  List->Length = 0;
  try {
    // One byte more than the list: a last text without its terminating zero still ends.
    List->Data = static_cast<char*>(GlobalAllocMem(static_cast<int32_t>(length) + 1));
  } catch (const std::bad_alloc&) {
    return riffErrNoMemory;
  }
  if (mmioRead(Handle, List->Data, static_cast<int32_t>(length)) != length) {
    GlobalFreeMem(List->Data);
    return riffErrIO;
  }
  // Length is set only after a full read. Parsing then rebuilds every entry's offset, while the
  // entries' own texts are kept.
  List->Length = static_cast<int32_t>(length);
  RiffParseINFO(List);
  return 0;
}

void RiffParseINFO(TInfoChunk* List) {
  if (List == nullptr || List->Data == nullptr) return;
  for (TInfoData* item = List->First; item != nullptr; item = item->Next) item->TextOffset = 0;
  int64_t offset = 0;
  // Each subchunk is an 8-byte header (id, size) followed by its text, padded to an even size: an
  // INAM of size 5 at offset 0 puts its text at 8 and the next header at 8 + 5 + 1 = 14.
  while (offset + 8 <= List->Length) {
    uint32_t header[2];
    std::memcpy(header, List->Data + offset, 8);
    // Ids not in the table are skipped; a repeated id leaves the entry pointing at its last
    // occurrence.
    TInfoData* item = RiffFindPIINFO(List, header[0]);
    if (item != nullptr) item->TextOffset = static_cast<uint32_t>(offset + 8);
    offset += 8 + static_cast<int64_t>(header[1]) + (header[1] & 1);
  }
}

int32_t RiffWriteINFO(HMMIO Handle, const TInfoChunk* List) {
  if (Handle == nullptr || List == nullptr) return riffErrBadParam;
  MMCKINFO listChunk{0, 0, mmioFOURCC('I', 'N', 'F', 'O'), 0, 0};
  // The LIST chunk is opened only at the first field with text, so a list with no text writes
  // nothing.
  bool open = false;
  for (const TInfoData* item = List->First; item != nullptr; item = item->Next) {
    const char* text = RiffInfoText(List, item);
    if (!HasText(text)) continue;
    if (!open) {
      if (mmioCreateChunk(Handle, &listChunk, MMIO_CREATELIST) != 0) return riffErrIO;
      open = true;
    }
    const int32_t result = WriteField(Handle, FieldId(item->Index), text);
    if (result != 0) return result;
  }
  if (open && mmioAscend(Handle, &listChunk, 0) != 0) return riffErrIO;
  return 0;
}

int32_t RiffCopyInfo(TInfoChunk* Destination, const TInfoChunk* Source) {
  if (Destination == nullptr || Source == nullptr) return riffErrBadParam;
  for (const TInfoData* item = Source->First; item != nullptr; item = item->Next) {
    const char* text = item->Text;
    // A field with no own text takes the text it had in the source file, unless its flags say it
    // was replaced.
    if (text == nullptr && item->Flags != riffInfoReplaced) text = RiffInfoText(Source, item);
    if (!HasText(text)) continue;
    TInfoData* target = RiffFindPIINFO(Destination, FieldId(item->Index));
    // Source entries whose id the destination lacks are skipped; destination fields with no text
    // in the source are left untouched.
    if (target == nullptr) continue;
    char* copy = RiffCopyText(text);
    if (copy == nullptr) return riffErrNoMemory;
    // Each copy goes in as a replacement, owned by the destination entry.
    RiffModifyINFO(Destination, target, riffInfoReplaced, copy, 0);
  }
  return 0;
}

TInfoData* RiffFindPIINFO(const TInfoChunk* List, FOURCC Id) {
  if (List == nullptr) return nullptr;
  for (TInfoData* item = List->First; item != nullptr; item = item->Next) {
    if (FieldId(item->Index) == Id) return item;
  }
  return nullptr;
}

int32_t RiffFindaINFO(FOURCC Id) {
  for (int32_t i = 0; i < kFieldCount; ++i) {
    if (FieldId(i) == Id) return i;
  }
  return -1;
}

void RiffModifyINFO(TInfoChunk* List, TInfoData* Item, uint16_t Flags, char* Text, uint32_t Offset) {
  if (Item == nullptr) {
    GlobalFreeMem(Text);
    return;
  }
  // Only a plain update, with neither flag set, moves the entry's offset into the raw data.
  if ((Flags & (riffInfoReplaced | riffInfoDeleted)) == 0) Item->TextOffset = Offset;
  if (Item->Text == nullptr) {
    if (Text == nullptr) return;
    // Setting the text the file already holds changes nothing while the field is not deleted: the
    // copy is freed and the entry keeps reading from the file.
    if (SameText(Text, RawText(List, Item)) && (Item->Flags & riffInfoDeleted) == 0) {
      GlobalFreeMem(Text);
      return;
    }
  } else {
    // A text equal to the entry's own one is freed and nothing changes.
    if (Text != nullptr && std::strcmp(Text, Item->Text) == 0) {
      GlobalFreeMem(Text);
      return;
    }
    GlobalFreeMem(Item->Text);
    if (Text != nullptr && Text[0] == '\0') {
      GlobalFreeMem(Text);
      Item->Flags = riffInfoDeleted;
      return;
    }
  }
  if (Text == nullptr && (Flags & riffInfoDeleted) != 0) {
    GlobalFreeMem(Item->Text);
    Item->Flags = Flags;
    return;
  }
  // The entry now owns Text, which RiffInfoText returns ahead of the file text.
  Item->Text = Text;
  Item->Flags = Flags;
}

const char* RiffInfoText(const TInfoChunk* List, const TInfoData* Item) {
  if (Item == nullptr) return nullptr;
  if (Item->Text != nullptr) return Item->Text;
  // A field deleted by the caller no longer shows the text it had in the file.
  if ((Item->Flags & riffInfoDeleted) != 0) return nullptr;
  return RawText(List, Item);
}

char* RiffCopyText(const char* Text) {
  if (Text == nullptr) return nullptr;
  const size_t length = std::strlen(Text);
  if (length >= INT32_MAX) return nullptr;
  try {
    auto* copy = static_cast<char*>(GlobalAllocMem(static_cast<int32_t>(length) + 1));
    std::memcpy(copy, Text, length);
    return copy;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
