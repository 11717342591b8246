// Every play list of the shared test data, read as a careful player reads it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "playlist/PlayListReader.h"
#include "TestData.h"

namespace {

struct TExpectedEntry {
  size_t At;
  std::string Location;  // "@/" stands for the list's folder
  std::string Title;
  int Length;
};

struct TListCase {
  const char* File;
  size_t Count;
  std::vector<TExpectedEntry> Checks;
};

const std::string Special =
    "C:/Music/\xC3\x80\xC3\x81\xC3\x82\xC3\x83\xC3\xA4" "A \xC3\x87 \xC3\x88\xC3\x89\xC3\x8A\xC3\x8B \xC3\x8C\xC3\x8D\xC3\x8E\xC3\x8F N "
    "\xC3\x92\xC3\x93\xC3\x94\xC3\x95\xC3\xB6  \xC3\x99\xC3\x9A\xC3\x9B\xC3\xBC \xC3\xA0\xC3\xA1\xC3\xA2\xC3\xA3\xC3\xA4" "a \xC3\xA7 "
    "\xC3\xA8\xC3\xA9\xC3\xAA\xC3\xAB \xC3\xAC\xC3\xAD\xC3\xAE\xC3\xAF n \xC3\xB2\xC3\xB3\xC3\xB4\xC3\xB5\xC3\xB6o \xC3\xB9\xC3\xBA\xC3\xBB\xC3\xBC.mp3";

const std::vector<TListCase>& Cases() {
  static const std::vector<TListCase> cases = {
      // Windows drive paths keep their drive; UTF-16 with BOM reads like the UTF-8 twin.
      {"lizzy/m3u/playlist-utf16le-bom.m3u", 2,
       {{0, "C:/Music/SampleMusic.mp3", "Sample artist name - Sample track title", 111},
        {1, Special, "Special characters", 222}}},
      {"lizzy/m3u/playlist-utf8.m3u8", 2,
       {{0, "C:/Music/SampleMusic.mp3", "Sample artist name - Sample track title", 111},
        {1, Special, "Special characters", 222}}},
      {"lizzy/pls/test01.pls", 5,
       {{0, "@/Alternative/everclear - SMFTA.mp3", "Everclear - So Much For The Afterglow", 233},
        {2, "@/Weird Al - This Is The Life.mp3", "Weird Al Yankovic - This is the Life", 187},
        {3, "http://www.site.com/~user/gump.mp3", "Weird Al: Bad Hair Day - Gump", 129},
        {4, "http://www.site.com:8000/listen.pls", "My Cool Stream", -1}}},
      {"lizzy/xspf/test02.xspf", 3,
       {{0, "http://example.net/song_1.ogg", "", -1}, {2, "http://example.com/song_3.mp3", "", -1}}},
      // Lower-case "numberofentries"; "Length1" repeated for every song.
      {"totem-pl-parser/BassDrive.pls", 12,
       {{0, "http://shouthostdirect16.streams.bassdrive.com:8200", "(#1) Bassdrive - Worldwide Drum and Bass Radio", -1},
        {11, "http://us-tx1.streams.bassdrive.com:9000", "(#12) Bassdrive - Worldwide Drum and Bass Radio", -1}}},
      {"totem-pl-parser/emptyplaylist.pls", 0, {}},
      {"totem-pl-parser/old-lastfm-output.xspf", 1,
       {{0, "http://play.last.fm/user/78c01bd77418a90b5452eb089da642e9.mp3", "Kondratiev Winter", 209}}},
      // xml:base "one/", then "two/", then "../../three/": the bases nest.
      {"totem-pl-parser/xml-base.xspf", 1, {{0, "@/three/four", "", -1}}},
      {"clementine/test.m3u", 239,
       {{0, "/home/kadai/Music/COLLECTION/2003/Various Artists/Wolf's Rain O.S.T/20 - gravity.mp3", "gravity", 203}}},
      {"clementine/pls_one.pls", 1, {{0, "@/filename with spaces.mp3", "Title", 123}}},
      // Comment lines are not songs.
      {"mopidy/comment.m3u", 1, {{0, "@/song1.mp3", "", -1}}},
      {"mopidy/comment-ext.m3u", 1, {{0, "@/song1.mp3", "Song #1", -1}}},
      {"mopidy/empty.m3u", 0, {}},
      {"mopidy/empty-ext.m3u", 0, {}},
      // Latin-1 bytes that are not UTF-8.
      {"mopidy/encoding.m3u", 1, {{0, "@/\xC3\xA6\xC3\xB8\xC3\xA5.mp3", "", -1}}},
      {"mopidy/one.m3u", 1, {{0, "@/song1.mp3", "", -1}}},
      {"mopidy/one-ext.m3u", 1, {{0, "@/song1.mp3", "Song #1", -1}}},
      {"mopidy/two-ext.m3u", 2, {{1, "@/song2.mp3", "Song #2", 60}}},
      {"beets/playlist.m3u8", 2,
       {{0, "/This/is/\xC3\xA5/path/to_a_file.mp3", "", -1}, {1, "/This/is/another/path/t\xC3\xB6_a_file.mp3", "", -1}}},
      // Cue sheets: one item per track with an INDEX 01.
      {"clementine/onesong.cue", 1, {{0, "@/onesong.cue#1", "Un soffio caldo", -1}}},
      {"clementine/twosongs.cue", 2,
       {{0, "@/twosongs.cue#1", "Un soffio caldo", 303}, {1, "@/twosongs.cue#2", "Somewon Else's Tears", -1}}},
      // A TRACK 02 without index, then TRACK 02 again: the numbers repeat, items go by place.
      {"clementine/brokensong.cue", 2,
       {{0, "@/brokensong.cue#1", "Un soffio caldo", 299}, {1, "@/brokensong.cue#3", "Somewon Else's Tears", -1}}},
      // Track 2 has only an INDEX 05.
      {"clementine/fullmetadata.cue", 1, {{0, "@/fullmetadata.cue#1", "Un soffio caldo", -1}}},
      // Each FILE numbers its tracks from 1.
      {"clementine/manyfiles.cue", 5,
       {{0, "@/manyfiles.cue#1", "A1Song1", 303},
        {2, "@/manyfiles.cue#3", "A2P1Song1", 240},
        {4, "@/manyfiles.cue#5", "A2P2Song1", -1}}},
      {"clementine/manyfilesbroken.cue", 2,
       {{0, "@/manyfilesbroken.cue#1", "A1", 59}, {1, "@/manyfilesbroken.cue#3", "A3", -1}}},
      {"clementine/withdatafiles.cue", 1, {{0, "@/withdatafiles.cue#1", "A1", -1}}},
      {"whipper/bloc.cue", 13, {{0, "@/bloc.cue#1", "", 262}, {12, "@/bloc.cue#13", "", -1}}},
      {"whipper/surferrosa.eac.single.cue", 21,
       {{0, "@/surferrosa.eac.single.cue#1", "Bone Machine", 183}, {20, "@/surferrosa.eac.single.cue#21", "Levitate Me", -1}}},
      {"whipper/surferrosa.eac.noncompliant.cue", 21,
       {{2, "@/surferrosa.eac.noncompliant.cue#3", "Something Against You", -1}}},
      {"whipper/track-single.cue", 4, {{1, "@/track-single.cue#2", "", 0}, {3, "@/track-single.cue#4", "", -1}}},
  };
  return cases;
}

std::string Expand(const std::string& Location, const std::string& Folder) {
  return Location.rfind("@/", 0) == 0 ? Folder + Location.substr(1) : Location;
}

TEST(RealLists, EachReadsToTheSongsItNames) {
  SKIP_WITHOUT_TESTDATA();
  for (const TListCase& list : Cases()) {
    SCOPED_TRACE(list.File);
    const std::string path = TestDataPath(list.File);
    const TPlayListRead read = ReadPlayList(path);
    ASSERT_TRUE(read.Ok) << read.Error;
    ASSERT_EQ(read.Entries.size(), list.Count);
    for (const TExpectedEntry& check : list.Checks) {
      ASSERT_LT(check.At, read.Entries.size());
      const TPlayListEntry& entry = read.Entries[check.At];
      EXPECT_EQ(entry.Location, Expand(check.Location, FolderOf(path))) << "entry " << check.At;
      EXPECT_EQ(entry.Title, check.Title) << "entry " << check.At;
      EXPECT_EQ(entry.LengthSeconds, check.Length) << "entry " << check.At;
    }
  }
}

TEST(RealLists, XspfGivesTheCreator) {
  SKIP_WITHOUT_TESTDATA();
  const TPlayListRead read = ReadPlayList(TestDataPath("totem-pl-parser/old-lastfm-output.xspf"));
  ASSERT_EQ(read.Entries.size(), 1u);
  EXPECT_EQ(read.Entries[0].Artist, "Mezzanine Stairs");
}

}  // namespace

namespace {

// Every shared list cut short and with bytes changed, through every reader: an error or a list,
// never a crash or a read outside the bytes (run under the sanitizers to see the latter).
TEST(RealLists, DamagedCopiesAreReadSafely) {
  SKIP_WITHOUT_TESTDATA();
  const TPlayListFormat formats[] = {TPlayListFormat::M3u, TPlayListFormat::Pls, TPlayListFormat::Xspf,
                                     TPlayListFormat::Cue};
  uint32_t state = 12345;  // a fixed sequence: the same damage on every run
  const auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (const TListCase& list : Cases()) {
    const std::string path = TestDataPath(list.File);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (int round = 0; round < 40; ++round) {
      std::string damaged = bytes.substr(0, bytes.empty() ? 0 : next() % (bytes.size() + 1));
      for (int flips = 0; flips < 8 && !damaged.empty(); ++flips)
        damaged[next() % damaged.size()] = static_cast<char>(next() >> 24);
      for (TPlayListFormat format : formats) {
        const TPlayListRead read = ParsePlayList(format, damaged, path);
        EXPECT_TRUE(read.Ok || !read.Error.empty()) << list.File;
        for (const TPlayListEntry& entry : read.Entries) EXPECT_FALSE(entry.Location.empty()) << list.File;
      }
    }
  }
}

}  // namespace
