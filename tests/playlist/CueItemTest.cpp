// Cue sheet tracks as playlist items: the name, and the stretch of audio it stands for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "playlist/CueItem.h"
#include "TestData.h"

namespace {

// Each case gives whether the name should parse and, if so, its track. Only 1 to 99 counts as a
// track: 0 and 100 are refused. The part after the last '#' must be digits alone, so a sign, a
// trailing letter or a space fails. The path must end in ".cue" in any case, so a '#' inside a
// folder name or an ordinary song name does not make a track.
TEST(CueItemName, RecognisesOnlySheetTracks) {
  struct TCase {
    const char* Item;
    bool Valid;
    int Track;
  };
  const TCase cases[] = {
      {"/music/album.cue#3", true, 3},   {"/music/Album.CUE#12", true, 12}, {"/a#b/x.cue#1", true, 1},
      {"/music/album.cue#0", false, 0},  {"/music/album.cue#100", false, 0}, {"/music/album.cue#", false, 0},
      {"/music/album.cue#+3", false, 0}, {"/music/album.cue#3a", false, 0}, {"/music/song #3.mp3", false, 0},
      {"/music/album.cue", false, 0},    {"cue#1", false, 0},               {"/music/album.cue# 3", false, 0},
  };
  for (const TCase& c : cases) {
    const std::optional<TCueItemName> name = ParseCueItemName(c.Item);
    EXPECT_EQ(name.has_value(), c.Valid) << c.Item;
    // The track is checked only when parsing succeeded and was expected to, so a wrong result
    // fails the line above once and is not dereferenced.
    if (name && c.Valid) {
      EXPECT_EQ(name->Track, c.Track) << c.Item;
    }
  }
  // Building a name and parsing it back must give the same sheet path and track, even with a '#'
  // in a folder name.
  const std::optional<TCueItemName> name = ParseCueItemName(CueItemName("/a#b/x.cue", 7));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->CuePath, "/a#b/x.cue");
  EXPECT_EQ(name->Track, 7);
}

// Times are MM:SS:FF with 75 frames a second. Track 2's INDEX 01 03:02:10 is (3*60+2)*75+10 =
// 13660, so track 1 ends there. Track 2's INDEX 00 does not end track 1, so its gap plays as part
// of track 1. Track 1's PREGAP does not move its start from 0.
TEST(CueTrackRange, PlaysFromIndexOneToTheNextTracksIndexOne) {
  const std::string text =
      "PERFORMER \"Disc Artist\"\nTITLE \"Disc\"\nFILE \"Disc.flac\" WAVE\n"
      "  TRACK 01 AUDIO\n    TITLE \"One\"\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"Guest\"\n    INDEX 00 03:00:00\n    INDEX 01 03:02:10\n"
      "  TRACK 03 AUDIO\n    TITLE Three Words\n    INDEX 01 05:00:74\n";
  const std::optional<TCueSheet> sheet = ParseCueSheet(text);
  ASSERT_TRUE(sheet);
  struct TCase {
    int Track;
    long Start, End;
    const char* Title;
    // Null when the track has no PERFORMER of its own; the sheet-level performer is expected
    // instead.
    const char* Performer;
  } cases[] = {
      {1, 0, (3 * 60 + 2) * 75 + 10, "One", "Disc Artist"},
      {2, (3 * 60 + 2) * 75 + 10, (5 * 60) * 75 + 74, "Two", "Guest"},
      {3, 5 * 60 * 75 + 74, CueToFileEnd, "Three Words", "Disc Artist"},
  };
  for (const TCase& c : cases) {
    // The FILE name is looked up in the sheet's folder, so "/m/disc.cue" gives "/m/Disc.flac".
    const std::optional<TCueTrackRange> range = CueTrackRange(*sheet, "/m/disc.cue", c.Track);
    ASSERT_TRUE(range) << c.Track;
    EXPECT_EQ(range->AudioPath, "/m/Disc.flac");
    EXPECT_EQ(range->StartFrame, c.Start) << c.Track;
    EXPECT_EQ(range->EndFrame, c.End) << c.Track;
    EXPECT_EQ(range->Title, c.Title);
    EXPECT_EQ(range->Performer, c.Performer);
  }
  // The sheet has three tracks, so track 4 yields no range.
  EXPECT_FALSE(CueTrackRange(*sheet, "/m/disc.cue", 4));
}

TEST(CueTrackRange, EachFileOfAMultiFileSheetPlaysItsOwnTracks) {
  // Needs the shared test data folder; without it the test is skipped.
  SKIP_WITHOUT_TESTDATA();
  const std::string cue = TestDataPath("whipper/surferrosa.eac.noncompliant.cue");
  std::ifstream in(cue, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::optional<TCueSheet> sheet = ParseCueSheet(bytes);
  ASSERT_TRUE(sheet);
  // Track 2 plays to the end of its file, which holds track 3's gap; track 3 starts in the next.
  const std::optional<TCueTrackRange> two = CueTrackRange(*sheet, cue, 2);
  const std::optional<TCueTrackRange> three = CueTrackRange(*sheet, cue, 3);
  ASSERT_TRUE(two && three);
  EXPECT_EQ(two->AudioPath, FolderOf(cue) + "/Pixies - Surfer Rosa & Come on Pilgrim/02 - Pixies - Break My Body.wav");
  EXPECT_EQ(two->EndFrame, CueToFileEnd);
  EXPECT_EQ(three->AudioPath,
            FolderOf(cue) + "/Pixies - Surfer Rosa & Come on Pilgrim/03 - Pixies - Something Against You.wav");
  // In a new FILE, track 3's INDEX 01 is at frame 0 of that file.
  EXPECT_EQ(three->StartFrame, 0);
}

// Parsing may fail or succeed; when it succeeds, no entries may come out of the broken text.
TEST(CueTrackRange, MalformedSheetsGiveNoTracksAndNoCrash) {
  const char* texts[] = {
      "",
      "TRACK 01 AUDIO\n INDEX 01 00:00:00\n",        // no FILE
      "FILE x.wav WAVE\n",                           // no TRACK
      "FILE \"x.wav\n TRACK 01 AUDIO\n INDEX 01 00:61:00\n",  // unclosed quote, bad seconds
      "FILE x.wav WAVE\n TRACK 1000000000000 AUDIO\n INDEX 01 00:00:00\n",
      "FILE x.wav WAVE\n TRACK 01 AUDIO\n INDEX 01 99999999999:00:00\n",
  };
  for (const char* text : texts) {
    const std::optional<TCueSheet> sheet = ParseCueSheet(text);
    if (sheet) {
      EXPECT_TRUE(CueSheetEntries(*sheet, "/x.cue").empty()) << text;
    }
  }
  // A track starting before the one it follows has nothing to play.
  const std::optional<TCueSheet> backwards =
      ParseCueSheet("FILE x.wav WAVE\n TRACK 01 AUDIO\n INDEX 01 01:00:00\n TRACK 02 AUDIO\n INDEX 01 00:30:00\n");
  ASSERT_TRUE(backwards);
  // Track 1 would end at track 2's start, which lies before its own, so it has no range; track 2
  // is the last and still plays to the end of the file.
  EXPECT_FALSE(CueTrackRange(*backwards, "/x.cue", 1));
  EXPECT_TRUE(CueTrackRange(*backwards, "/x.cue", 2));
}

class CueItemOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs from sharing one folder.
    FFolder = std::filesystem::temp_directory_path() / ("tarq-cue-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FFolder);
    std::ofstream(FFolder / "album.flac") << "x";
    // The sheet names "ALBUM.FLAC" while the disk holds "album.flac", so resolving must match
    // names without regard to case.
    std::ofstream(FFolder / "Album.cue") << "FILE \"ALBUM.FLAC\" WAVE\n TRACK 01 AUDIO\n INDEX 01 00:00:00\n"
                                            " TRACK 02 AUDIO\n INDEX 01 00:10:00\n";
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }
  std::filesystem::path FFolder;
};

TEST_F(CueItemOnDisk, ResolvesToTheAudioFileAsItIsNamedOnDisk) {
  const TCueItemResult result = ResolveCueItem((FFolder / "Album.cue").string() + "#2");
  ASSERT_TRUE(result.Ok) << result.Error;
  EXPECT_EQ(result.Range.AudioPath, (FFolder / "album.flac").string());
  // INDEX 01 00:10:00 is 10 seconds, 10*75 = 750 frames.
  EXPECT_EQ(result.Range.StartFrame, 750);
  EXPECT_EQ(result.Range.EndFrame, CueToFileEnd);
}

TEST_F(CueItemOnDisk, ATrackTheSheetLacksOrAMissingSheetIsAnError) {
  // A track number the sheet lacks, a sheet that does not exist, and a path with no "#track" part
  // each fail with a message.
  for (const std::string& item : std::vector<std::string>{(FFolder / "Album.cue").string() + "#3", (FFolder / "gone.cue").string() + "#1",
                                 (FFolder / "album.flac").string()}) {
    const TCueItemResult result = ResolveCueItem(item);
    EXPECT_FALSE(result.Ok) << item;
    EXPECT_FALSE(result.Error.empty()) << item;
  }
}

}  // namespace
