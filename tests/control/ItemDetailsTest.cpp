// What a playlist row says of its song.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "control/ItemDetails.h"
#include "tests/support/WaveWriter.h"

// A title alone is used as the caption, but an artist without a title falls back to the file name,
// just as when there are no details at all.
TEST(ItemDetailsTest, RowCaptionsFromTagsElseTheFileName) {
  const TItemDetails Both{"Band", "Song", 1000}, TitleOnly{"", "Song", {}}, ArtistOnly{"Band", "", {}};
  EXPECT_EQ(RowCaption("/m/a.mp3", &Both), "Band \u2013 Song");
  EXPECT_EQ(RowCaption("/m/a.mp3", &TitleOnly), "Song");
  EXPECT_EQ(RowCaption("/m/a.mp3", &ArtistOnly), "a.mp3");
  EXPECT_EQ(RowCaption("/m/a.mp3", nullptr), "a.mp3");
}

TEST(ItemDetailsTest, ACueTrackShowsItsTitleAndPerformerAndItsStretchsLength) {
  const auto Folder = std::filesystem::temp_directory_path() / ("tarq-details-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Folder);
  WriteWave((Folder / "album.wav").string(), 44100, 16, 2, 3.0);
  // Track 2 has no PERFORMER of its own and takes the disc-level one; INDEX 01 00:01:00 puts its
  // start at one second.
  std::ofstream(Folder / "album.cue") << "PERFORMER \"The Disc\"\nFILE \"album.wav\" WAVE\n"
                                         "  TRACK 01 AUDIO\n    TITLE \"First\"\n    PERFORMER \"Singer\"\n"
                                         "    INDEX 01 00:00:00\n"
                                         "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 01 00:01:00\n";
  // "#n" after the sheet path selects track n.
  const std::optional<TItemDetails> First = ReadCueItemDetails((Folder / "album.cue").string() + "#1");
  const std::optional<TItemDetails> Second = ReadCueItemDetails((Folder / "album.cue").string() + "#2");
  std::filesystem::remove_all(Folder);
  ASSERT_TRUE(First && Second);
  EXPECT_EQ(RowCaption("album.cue#1", &*First), "Singer \u2013 First");
  EXPECT_EQ(RowCaption("album.cue#2", &*Second), "The Disc \u2013 Second") << "the disc's performer";
  // Track 1 runs from 0 to the 1 s index, giving 1000 ms; track 2 runs from 1 s to the end of the
  // 3 s wave, giving 2000 ms.
  EXPECT_EQ(First->LengthMs, 1000);
  EXPECT_EQ(Second->LengthMs, 2000);
  EXPECT_FALSE(ReadCueItemDetails("/m/a.mp3")) << "no cue track";
}

TEST(ItemDetailsTest, TheCacheReadsEachItemOnceWhenAskedAndAddsUpLengths) {
  int Reads = 0;
  // The reader counts its calls and gives every item 1000 ms, except "c", which has no length.
  TItemDetailsCache Cache([&](const std::string& Item) {
    ++Reads;
    return TItemDetails{"", Item, Item == "c" ? std::nullopt : std::optional<int64_t>(1000)};
  });
  // Find on an item not yet read returns null and queues it for reading; the repeat does not queue
  // it twice.
  EXPECT_EQ(Cache.Find("a"), nullptr);
  EXPECT_EQ(Cache.Find("a"), nullptr);
  EXPECT_EQ(Cache.Total({"a", "b"}).Complete, false);
  EXPECT_EQ(Reads, 0);
  // Only the two queued items are read, under a limit of 5, and the call returns false.
  EXPECT_FALSE(Cache.ReadSome(5));
  EXPECT_EQ(Reads, 2) << "each queued item once";
  // Total counts each listed entry, so the repeated "a" adds again: 3 × 1000 = 3000.
  EXPECT_EQ(Cache.Total({"a", "b", "a"}).Ms, 3000);
  EXPECT_TRUE(Cache.Total({"a", "b"}).Complete);
  Cache.Find("c");
  Cache.ReadSome(5);
  // "c" was read but has no length, so any total that includes it stays incomplete.
  EXPECT_FALSE(Cache.Total({"a", "c"}).Complete) << "a song of unknown length";
}
