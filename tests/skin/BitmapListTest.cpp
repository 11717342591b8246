/*
 * Tests the bitmap list's stream format, file helpers and change notifications. A stream is
 * checked byte by byte: the magic "MBML", a 32-bit count, then for each entry a 32-bit length
 * followed by a whole BMP file. MixedList fills a list with four pattern bitmaps, of 24, 32 and
 * twice 16 bits (the last flagged true, which reads back as Rgb565), and is the shared input for
 * most tests. Recorder hooks OnChanging, OnChange and an observer so a test can count how often
 * each fires.
 */
#include <QBuffer>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "skin/BitmapList.h"
#include "SkinFixtures.h"

namespace {

// Copies four bytes at Offset into a 32-bit value in host byte order; memcpy sidesteps unaligned
// reads from the byte array.
std::uint32_t At32(const QByteArray& B, int Offset) {
  std::uint32_t V;
  std::memcpy(&V, B.constData() + Offset, 4);
  return V;
}

TMMBitmapList& MixedList(TMMBitmapList& List) {
  List.Add(PatternBitmap(7, 5, 24));
  List.Add(PatternBitmap(9, 3, 32));
  List.Add(PatternBitmap(5, 4, 16, false));
  List.Add(PatternBitmap(6, 2, 16, true));
  return List;
}

TEST(BitmapListStream, LayoutIsMagicCountAndLengthPrefixedBmpFiles) {
  TMMBitmapList List;
  const QByteArray Bytes = MixedList(List).SaveToBytes();
  ASSERT_EQ(Bytes.left(4), QByteArray("MBML"));
  EXPECT_EQ(At32(Bytes, 4), 4u);
  int Offset = 8;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t N = At32(Bytes, Offset);
    EXPECT_EQ(Bytes.mid(Offset + 4, 2), QByteArray("BM")) << "entry " << i;
    // In the BMP file header the four bytes after "BM" hold the file size, so they must equal the
    // entry length.
    EXPECT_EQ(At32(Bytes, Offset + 4 + 2), N) << "a BMP we write states its own size";
    Offset += 4 + static_cast<int>(N);
  }
  // Each entry advances the offset by its 4-byte length plus N bytes; ending exactly at the size
  // means nothing trails the last entry.
  EXPECT_EQ(Offset, Bytes.size());
}

TEST(BitmapListStream, RoundTripIsByteExactAndKeepsPixelsAndDepths) {
  TMMBitmapList List;
  const QByteArray First = MixedList(List).SaveToBytes();
  TMMBitmapList Loaded;
  Loaded.LoadFromBytes(First);
  ASSERT_EQ(Loaded.Count(), 4);
  // Saving what was loaded must give back identical bytes, depths included.
  EXPECT_EQ(Loaded.SaveToBytes(), First);
  // 24 and 32 bits keep every pixel; 16 bits keep what their fields can hold.
  EXPECT_EQ(Loaded.Get(0)->Image(), List.Get(0)->Image());
  EXPECT_EQ(Loaded.Get(1)->Image(), List.Get(1)->Image());
  const int Depths[] = {24, 32, 16, 16};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Loaded.Get(i)->BitCount(), Depths[i]);
  EXPECT_FALSE(Loaded.Get(2)->Rgb565());
  EXPECT_TRUE(Loaded.Get(3)->Rgb565());
  const QRgb P = Loaded.Get(3)->Pixel(5, 1), Q = List.Get(3)->Pixel(5, 1);
  // RGB565 keeps 5 bits of red, 6 of green and 5 of blue, so only those top bits are compared.
  EXPECT_EQ(qRed(P) >> 3, qRed(Q) >> 3);
  EXPECT_EQ(qGreen(P) >> 2, qGreen(Q) >> 2);
  EXPECT_EQ(qBlue(P) >> 3, qBlue(Q) >> 3);
}

TEST(BitmapListStream, EntryLengthsWinOverUnderStatedBmpHeaders) {
  TMMBitmapList List;
  List.Add(PatternBitmap(30, 4, 24));
  List.Add(PatternBitmap(3, 3, 32));
  QByteArray Bytes = List.SaveToBytes();
  // Each header claims 80 bytes less than its entry holds, as old skins do.
  for (int Offset = 8; Offset < Bytes.size();) {
    const std::uint32_t N = At32(Bytes, Offset);
    const std::uint32_t Claimed = N - 80;
    std::memcpy(Bytes.data() + Offset + 6, &Claimed, 4);
    Offset += 4 + static_cast<int>(N);
  }
  TMMBitmapList Loaded;
  Loaded.LoadFromBytes(Bytes);
  ASSERT_EQ(Loaded.Count(), 2);
  EXPECT_EQ(Loaded.Get(0)->Image(), List.Get(0)->Image());
  EXPECT_EQ(Loaded.Get(1)->Image(), List.Get(1)->Image());
}

// Each case loads into a list that already holds four bitmaps and expects it to be empty after the
// error, not half-filled.
TEST(BitmapListStream, BadStreamsRaiseAndLeaveTheListEmpty) {
  TMMBitmapList Good;
  const QByteArray Valid = MixedList(Good).SaveToBytes();
  struct Case { const char* Name; QByteArray Bytes; const char* Message; };
  QByteArray WrongMagic = Valid;
  // Byte 3 is the last letter of the magic.
  WrongMagic[3] = 'X';
  QByteArray HugeLength = Valid;
  const std::uint32_t Huge = 0x7FFFFFF0;
  // Offset 8 is the first entry's length; 0x7FFFFFF0 reaches far past the end of the stream.
  std::memcpy(HugeLength.data() + 8, &Huge, 4);
  QByteArray NotABitmap = Valid;
  // Offset 12 is the 'B' of the first entry's "BM" (8 + 4 bytes of length).
  NotABitmap[12] = 'X';
  const Case Cases[] = {
      {"wrong magic", WrongMagic, "Invalid BitmapList stream"},
      {"nothing at all", QByteArray(), "Invalid BitmapList stream"},
      {"cut off in the last entry", Valid.left(Valid.size() - 7), "Stream read error"},
      {"length beyond the end", HugeLength, "Stream read error"},
      {"entry that is no bitmap", NotABitmap, "Bitmap image is not valid"},
  };
  for (const Case& C : Cases) {
    TMMBitmapList List;
    MixedList(List);
    try {
      List.LoadFromBytes(C.Bytes);
      ADD_FAILURE() << C.Name << ": no error";
    } catch (const EMMBitmapListError& E) {
      EXPECT_STREQ(E.what(), C.Message) << C.Name;
    }
    EXPECT_TRUE(List.Empty()) << C.Name;
  }
}

// AddListFromFile appends the four saved entries after the one already present, so saved entry 3
// lands at index 4; LoadFromFile then replaces everything.
TEST(BitmapListStream, FilesHoldOneStreamAndSecondListsAppend) {
  QTemporaryDir Dir;
  TMMBitmapList List;
  MixedList(List);
  const QString Name = Dir.filePath("skin.mbml");
  List.SaveToFile(Name);
  TMMBitmapList Loaded;
  Loaded.Add(SolidBitmap(2, 2, qRgb(1, 2, 3)));
  Loaded.AddListFromFile(Name);
  ASSERT_EQ(Loaded.Count(), 5);
  EXPECT_EQ(Loaded.Get(4)->SaveToBytes(), List.Get(3)->SaveToBytes());
  Loaded.LoadFromFile(Name);
  EXPECT_EQ(Loaded.SaveToBytes(), List.SaveToBytes());

  List.ExtractToFile(1, Dir.filePath("one.bmp"));
  Loaded.AddFromFile(Dir.filePath("one.bmp"));
  EXPECT_EQ(Loaded.Last()->Image(), List.Get(1)->Image());
  // An unreadable file raises before the list is touched, so the five entries stay.
  EXPECT_THROW(Loaded.LoadFromFile(Dir.filePath("missing.mbml")), EMMBitmapListError);
  EXPECT_EQ(Loaded.Count(), 5) << "a file that cannot be opened leaves the list alone";
}

// Counts the list's OnChanging and OnChange events and the observer's notifications separately.
struct Recorder {
  int Changing = 0, Change = 0, Notified = 0;
  TMMBitmapListObserver Observer;
  explicit Recorder(TMMBitmapList& List) {
    List.OnChanging = [this](TComponent*) { ++Changing; };
    List.OnChange = [this](TComponent*) { ++Change; };
    Observer.OnNotify = [this](TMMBitmapList*, void*) { ++Notified; };
    List.AddObserver(&Observer);
  }
};

// Two Adds, Exchange, Move and Put are five edits, each counted once by all three counters;
// Assign, LoadFromBytes and Clear then notify once each however many bitmaps they touch.
TEST(BitmapListNotification, EachEditNotifiesOnceAndBulkOperationsOnceInAll) {
  TMMBitmapList List;
  Recorder R(List);
  List.Add(SolidBitmap(1, 1, 0));
  List.Add(SolidBitmap(2, 1, 0));
  List.Exchange(0, 1);
  List.Move(0, 1);
  List.Put(0, std::make_unique<TBitmap>(SolidBitmap(3, 1, 0)));
  EXPECT_EQ(R.Notified, 5);
  EXPECT_EQ(R.Change, 5);
  EXPECT_EQ(R.Changing, 5);

  TMMBitmapList Other;
  MixedList(Other);
  R.Notified = R.Change = R.Changing = 0;
  List.Assign(Other);
  List.LoadFromBytes(Other.SaveToBytes());
  List.Clear();
  EXPECT_EQ(R.Notified, 3);
  EXPECT_EQ(R.Changing, 3);

  // Updates nest: the Add notifies only when the count of EndUpdate calls matches the BeginUpdate
  // calls.
  List.BeginUpdate();
  List.BeginUpdate();
  List.Add(SolidBitmap(1, 1, 0));
  List.EndUpdate();
  EXPECT_EQ(R.Notified, 3) << "nested updates wait for the outermost end";
  List.EndUpdate();
  EXPECT_EQ(R.Notified, 4);
  // R is destroyed before List, so its observer is removed first to keep a pointer to it out of
  // the list.
  List.RemoveObserver(&R.Observer);
}

// Put stores the very bitmap it is given, and a pixel change in any contained bitmap notifies the
// list's observers.
TEST(BitmapListNotification, PaintingIntoAContainedBitmapNotifies) {
  TMMBitmapList List;
  List.Add(SolidBitmap(4, 4, 0));
  auto Own = std::make_unique<TBitmap>(SolidBitmap(2, 2, 0));
  TBitmap* Raw = Own.get();
  List.Add(SolidBitmap(1, 1, 0));
  List.Put(1, std::move(Own));
  EXPECT_EQ(List.Get(1), Raw) << "Put keeps the bitmap itself";
  Recorder R(List);
  List.Get(0)->SetPixel(1, 1, qRgb(255, 0, 0));
  Raw->SetPixel(0, 0, qRgb(0, 255, 0));
  EXPECT_EQ(R.Notified, 2);
  EXPECT_EQ(List.IndexOf(Raw), 1);
  // Remove returns the index the bitmap had; afterwards only one entry is left, so index 1 raises.
  EXPECT_EQ(List.Remove(Raw), 1);
  EXPECT_THROW(List.Get(1), EMMBitmapListError);
  List.RemoveObserver(&R.Observer);
}

// Destroying the list calls OnListDestroyed once and no OnNotify; the handler removes the observer
// itself, while the list is still alive.
TEST(BitmapListNotification, DestroyingTheListTellsObserversFirst) {
  int Destroyed = 0, Notified = 0;
  TMMBitmapListObserver Observer;
  Observer.OnNotify = [&](TMMBitmapList*, void*) { ++Notified; };
  Observer.OnListDestroyed = [&](TMMBitmapList* List, void*) {
    ++Destroyed;
    List->RemoveObserver(&Observer);
  };
  {
    TMMBitmapList List;
    List.Add(SolidBitmap(1, 1, 0));
    List.AddObserver(&Observer);
  }
  EXPECT_EQ(Destroyed, 1);
  EXPECT_EQ(Notified, 0);
}

}  // namespace
