/*
 * Keeps the bitmaps as owned copies and wires each one's change event back to the list, so edits
 * made in place reach observers too. Every mutation runs Changing, the edit, then Changed; inside
 * a BeginUpdate/EndUpdate bracket both are held back and the bracket fires them once at its ends.
 * The stream form is four magic bytes, an entry count, then each entry's byte length and image
 * bytes, with integers copied by memcpy in the machine's own byte order.
 */
#include "skin/BitmapList.h"

#include <QBuffer>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/Errors.h"

namespace {

const char kMagic[4] = {'M', 'B', 'M', 'L'};
const char* const kInvalidStream = "Invalid BitmapList stream";
const char* const kReadError = "Stream read error";

QByteArray ReadExactly(QIODevice& Stream, std::uint32_t Size) {
  // A length larger than what is left cannot be right; refuse it before allocating.
  if (!Stream.isSequential() && Size > Stream.size() - Stream.pos()) throw EMMBitmapListError(kReadError);
  QByteArray Bytes = Stream.read(Size);
  if (Bytes.size() != static_cast<qsizetype>(Size)) throw EMMBitmapListError(kReadError);
  return Bytes;
}

std::uint32_t ReadUInt32(QIODevice& Stream) {
  const QByteArray Bytes = ReadExactly(Stream, 4);
  std::uint32_t Value;
  std::memcpy(&Value, Bytes.constData(), 4);
  return Value;
}

void WriteBytes(QIODevice& Stream, const QByteArray& Bytes) {
  if (Stream.write(Bytes) != Bytes.size()) throw EMMBitmapListError("Stream write error");
}

void WriteUInt32(QIODevice& Stream, std::uint32_t Value) {
  WriteBytes(Stream, QByteArray(reinterpret_cast<const char*>(&Value), 4));
}

// Keeps an update bracket balanced when a bulk operation throws.
class TUpdateScope {
 public:
  explicit TUpdateScope(TMMBitmapList& List) : FList(List) { FList.BeginUpdate(); }
  ~TUpdateScope() { FList.EndUpdate(); }

 private:
  TMMBitmapList& FList;
};

}  // namespace

TMMBitmapList::TMMBitmapList(TComponent* AOwner) : TComponent(AOwner) {}

TMMBitmapList::~TMMBitmapList() {
  // Marked destroying first, so Changing and Changed skip OnChanging and OnChange while the list
  // empties.
  Destroying();
  // Observers let go of the list first, so none of them is called while it empties.
  const std::vector<TMMBitmapListObserver*> Observers = FObservers;
  // A copy is walked because an observer usually detaches itself here, which would shift
  // FObservers under the loop.
  for (TMMBitmapListObserver* Observer : Observers)
    if (Observer->OnListDestroyed) Observer->OnListDestroyed(this, Observer->Data);
  // Emptied before Clear, so deleting the entries calls no observer.
  FObservers.clear();
  Clear();
}

void TMMBitmapList::CheckIndex(int Index, int Limit) const {
  if (Index < 0 || Index >= Limit)
    throw EMMBitmapListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TMMBitmapList::Wire(TBitmap& Bitmap) {
  // Any change to an owned bitmap, not only to the list itself, reaches observers through Changed.
  Bitmap.OnChange = [this](TBitmap*) { Changed(); };
}

int TMMBitmapList::Add(const TBitmap& Bitmap) {
  const int Index = Count();
  Insert(Index, Bitmap);
  return Index;
}

void TMMBitmapList::Insert(int Index, const TBitmap& Bitmap) {
  // Count() + 1 as the limit lets Insert append at the end.
  CheckIndex(Index, Count() + 1);
  Changing();
  // The caller's bitmap is copied and left unwired.
  auto Copy = std::make_unique<TBitmap>(Bitmap);
  Wire(*Copy);
  FItems.insert(FItems.begin() + Index, std::move(Copy));
  Changed();
}

void TMMBitmapList::AddList(const TMMBitmapList& List) {
  if (&List == this) {
    // The count is taken first because Add grows FItems; three entries become six rather than an
    // endless loop.
    const int N = Count();
    TUpdateScope Scope(*this);
    for (int i = 0; i < N; ++i) Add(*FItems[i]);
    return;
  }
  TUpdateScope Scope(*this);
  for (const auto& Item : List.FItems) Add(*Item);
}

void TMMBitmapList::AddFromFile(const QString& FileName) {
  TBitmap Bitmap;
  Bitmap.LoadFromFile(FileName);
  Add(Bitmap);
}

void TMMBitmapList::ExtractToFile(int Index, const QString& FileName) const { Get(Index)->SaveToFile(FileName); }

void TMMBitmapList::Clear() {
  TUpdateScope Scope(*this);
  // Deleting from the end keeps the remaining indexes valid.
  for (int i = Count() - 1; i >= 0; --i) Delete(i);
}

int TMMBitmapList::Remove(const TBitmap* Bitmap) {
  const int Index = IndexOf(Bitmap);
  // Returns -1 and changes nothing when the bitmap is not in the list.
  if (Index >= 0) Delete(Index);
  return Index;
}

void TMMBitmapList::Delete(int Index) {
  CheckIndex(Index, Count());
  Changing();
  FItems.erase(FItems.begin() + Index);
  Changed();
}

TBitmap* TMMBitmapList::Get(int Index) const {
  CheckIndex(Index, Count());
  return FItems[Index].get();
}

void TMMBitmapList::Put(int Index, std::unique_ptr<TBitmap> Bitmap) {
  CheckIndex(Index, Count());
  if (!Bitmap) throw EMMBitmapListError("Cannot put an empty entry");
  Changing();
  Wire(*Bitmap);
  FItems[Index] = std::move(Bitmap);
  Changed();
}

int TMMBitmapList::IndexOf(const TBitmap* Bitmap) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[i].get() == Bitmap) return i;
  return -1;
}

void TMMBitmapList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1, Count());
  CheckIndex(Index2, Count());
  Changing();
  std::swap(FItems[Index1], FItems[Index2]);
  Changed();
}

void TMMBitmapList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex, Count());
  CheckIndex(NewIndex, Count());
  Changing();
  // NewIndex counts in the list after removal: [A, B, C] with Move(0, 2) gives [B, C, A].
  auto Item = std::move(FItems[CurIndex]);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, std::move(Item));
  Changed();
}

void TMMBitmapList::Assign(const TMMBitmapList& Source) {
  // Without this, Clear would empty the source before it is copied.
  if (&Source == this) return;
  TUpdateScope Scope(*this);
  Clear();
  AddList(Source);
}

void TMMBitmapList::BeginUpdate() {
  // Only the outermost BeginUpdate announces the change.
  if (++FUpdateCount == 1 && OnChanging && !IsDestroying()) OnChanging(this);
}

void TMMBitmapList::EndUpdate() {
  if (FUpdateCount == 0) return;
  // The closing EndUpdate notifies once for the whole batch, whether or not anything changed.
  if (--FUpdateCount == 0) Changed();
}

void TMMBitmapList::Changing() {
  if (FUpdateCount == 0 && OnChanging && !IsDestroying()) OnChanging(this);
}

void TMMBitmapList::Changed() {
  if (FUpdateCount != 0) return;
  // An observer may detach itself (or another) while being told.
  const std::vector<TMMBitmapListObserver*> Observers = FObservers;
  for (TMMBitmapListObserver* Observer : Observers)
    if (std::find(FObservers.begin(), FObservers.end(), Observer) != FObservers.end() && Observer->OnNotify)
      Observer->OnNotify(this, Observer->Data);
  // The owner may be half torn down by the time its list empties itself.
  if (OnChange && !IsDestroying()) OnChange(this);
}

void TMMBitmapList::AddObserver(TMMBitmapListObserver* Observer) {
  if (Observer && std::find(FObservers.begin(), FObservers.end(), Observer) == FObservers.end())
    FObservers.push_back(Observer);
}

void TMMBitmapList::RemoveObserver(TMMBitmapListObserver* Observer) {
  FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), Observer), FObservers.end());
}

void TMMBitmapList::LoadFromStream(QIODevice& Stream) {
  // One bracket covers the clear, the load and a failed load's second clear, so observers hear a
  // single change on either path.
  TUpdateScope Scope(*this);
  Clear();
  try {
    LoadEntries(Stream);
  } catch (...) {
    // A stream that breaks off half-way leaves no half-loaded skin behind.
    Clear();
    throw;
  }
}

void TMMBitmapList::LoadEntries(QIODevice& Stream) {
  // A short or wrong header gives the invalid-stream error rather than a read error.
  const QByteArray Magic = Stream.read(4);
  if (Magic.size() != 4 || std::memcmp(Magic.constData(), kMagic, 4) != 0)
    throw EMMBitmapListError(kInvalidStream);
  const std::uint32_t N = ReadUInt32(Stream);
  for (std::uint32_t i = 0; i < N; ++i) {
    // The entry's own length steps to the next one; the BMP header's file size is not trusted.
    const QByteArray Image = ReadExactly(Stream, ReadUInt32(Stream));
    TBitmap Bitmap;
    // A failed decode throws from here, and LoadFromStream discards whatever was already added.
    Bitmap.LoadFromBytes(Image);
    Add(Bitmap);
  }
}

void TMMBitmapList::SaveToStream(QIODevice& Stream) const {
  WriteBytes(Stream, QByteArray(kMagic, 4));
  WriteUInt32(Stream, static_cast<std::uint32_t>(Count()));
  for (const auto& Item : FItems) {
    // Encoding first gives the exact length without seeking back, so any device will do.
    const QByteArray Image = Item->SaveToBytes();
    WriteUInt32(Stream, static_cast<std::uint32_t>(Image.size()));
    WriteBytes(Stream, Image);
  }
}

void TMMBitmapList::LoadFromBytes(const QByteArray& Bytes) {
  QBuffer Buffer;
  Buffer.setData(Bytes);
  Buffer.open(QIODevice::ReadOnly);
  LoadFromStream(Buffer);
}

QByteArray TMMBitmapList::SaveToBytes() const {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  SaveToStream(Buffer);
  return Bytes;
}

void TMMBitmapList::LoadFromFile(const QString& FileName) { LoadFromBytes(ReadWholeFile(FileName)); }

void TMMBitmapList::SaveToFile(const QString& FileName) const { WriteWholeFile(FileName, SaveToBytes()); }

void TMMBitmapList::AddListFromFile(const QString& FileName) {
  TMMBitmapList Other;
  // Loading into a separate list first leaves this one untouched if the file fails.
  Other.LoadFromFile(FileName);
  AddList(Other);
}
