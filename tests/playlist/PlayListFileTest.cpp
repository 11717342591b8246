/*
 * Tests the program's own play list text: one item per line, written with CRLF after each, read
 * back by splitting on CR, LF or CRLF. Reading and writing a file go through ReadPlayListFile and
 * WritePlayListFile, which raise EPlayListFileError on a missing file, a folder, or a target that
 * cannot be written. Tests that use the shared data folder are skipped when it is absent. They
 * check that the own-format reader keeps every line as it is, while ReadAnyPlayList hands other
 * formats to their own readers.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "playlist/PlayListFile.h"
#include "platform/fs/AtomicFile.h"

namespace {

using TItems = std::vector<std::string>;

// Paths into the shared test data folder, fixed at build time.
std::filesystem::path Data(const std::string& Name) { return std::filesystem::path(TARQ_TESTDATA_DIR) / Name; }

// Unreadable files give an empty string, so a failed write shows as a mismatch here rather than an
// exception.
std::string RawBytes(const std::filesystem::path& Path) { return ReadWholeFile(Path.string()).value_or(""); }

TEST(PlayListText, EveryLineEndingSplitsAndAFinalOneAddsNothing) {
  const struct {
    const char* Text;
    TItems Items;
  } Cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\r\nb", {"a", "", "b"}},  // LF then CR LF: an empty line between
      {"a\r\rb\r", {"a", "", "b"}},
      {"\n", {""}},
      {"", {}},
  };
  // A final line end closes the last item instead of starting an empty one, so "\n" is one empty
  // item and "" is none.
  for (const auto& C : Cases) EXPECT_EQ(SplitPlayListText(C.Text), C.Items) << C.Text;
  // Every item, empty or last, is followed by CRLF.
  EXPECT_EQ(JoinPlayListText({"/a.mp3", "", "E:\\Track12.cda"}), "/a.mp3\r\n\r\nE:\\Track12.cda\r\n");
}

struct PlayListFileTest : ::testing::Test {
  // The process id keeps concurrent runs from sharing one folder.
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("tarq-plfile-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(Dir); }
  void TearDown() override { std::filesystem::remove_all(Dir); }
};

TEST_F(PlayListFileTest, WritesOneCrLfLinePerItemAndReadsThemBack) {
  const TItems items = {"/music/a.mp3", "/music/Ünïcode b.wav", "D:\\Track03.cda"};
  const std::string file = (Dir / "three.pl").string();
  WritePlayListFile(file, items);
  EXPECT_EQ(RawBytes(file), "/music/a.mp3\r\n/music/Ünïcode b.wav\r\nD:\\Track03.cda\r\n");
  EXPECT_EQ(ReadPlayListFile(file), items);
  // A first item that starts with a byte order mark keeps it (the reader drops one at the start).
  for (const TItems& marked : {TItems{"\xEF\xBB\xBF"}, TItems{"\xEF\xBB\xBFsong.mp3", "b"}}) {
    WritePlayListFile(file, marked);
    EXPECT_EQ(ReadPlayListFile(file), marked);
  }
}

TEST_F(PlayListFileTest, FailuresAreErrorsAndTouchNothing) {
  // A missing file, a folder and a folder that does not exist for writing each raise the list
  // error.
  EXPECT_THROW(ReadPlayListFile((Dir / "missing.pl").string()), EPlayListFileError);
  EXPECT_THROW(ReadPlayListFile(Dir.string()), EPlayListFileError);  // a folder is no list
  EXPECT_THROW(WritePlayListFile((Dir / "no/such/folder/x.pl").string(), {"a"}), EPlayListFileError);
  // A folder where the list would go cannot be replaced and stays as it was.
  std::filesystem::create_directories(Dir / "taken.pl" / "inside");
  EXPECT_THROW(WritePlayListFile((Dir / "taken.pl").string(), {"new"}), EPlayListFileError);
  EXPECT_TRUE(std::filesystem::is_directory(Dir / "taken.pl" / "inside"));
}

TEST(PlayListFileData, Latin1ListKeepsItsAccentedNames) {
  if (!std::filesystem::exists(Data("mopidy"))) GTEST_SKIP() << "no shared test data";
  // Bytes that are not UTF-8 are read as Latin-1 and come back as UTF-8.
  EXPECT_EQ(ReadPlayListFile(Data("mopidy/encoding.m3u").string()), TItems{"æøå.mp3"});
}

// The own-format reader keeps every line, '#' lines included; M3U files only reach it through
// the tests, the player reads them with the M3U reader (below).
TEST(PlayListFileData, OwnFormatReaderKeepsEveryLineOfAnyText) {
  if (!std::filesystem::exists(Data("mopidy"))) GTEST_SKIP() << "no shared test data";
  const TItems twoExt = ReadPlayListFile(Data("mopidy/two-ext.m3u").string());
  ASSERT_FALSE(twoExt.empty());
  EXPECT_EQ(twoExt.front(), "#EXTM3U");
  // For this file the reader gives the same items as splitting the raw bytes, so it changes no
  // byte.
  EXPECT_EQ(SplitPlayListText(RawBytes(Data("mopidy/two-ext.m3u"))), twoExt);
  EXPECT_EQ(ReadPlayListFile(Data("mopidy/empty.m3u").string()), TItems{});
  // The own-format reader keeps the "#EXTM3U" header line as an item.
  EXPECT_EQ(ReadPlayListFile(Data("mopidy/empty-ext.m3u").string()), TItems{"#EXTM3U"});

  // A long UTF-8 list with Japanese names: every line an item, every byte as it was.
  const std::string raw = RawBytes(Data("clementine/test.m3u"));
  const TItems big = ReadPlayListFile(Data("clementine/test.m3u").string());
  // One item per LF, plus one for a last line with no line end: "a\nb" has one LF and gives 2
  // items.
  EXPECT_EQ(big.size(), static_cast<size_t>(std::count(raw.begin(), raw.end(), '\n')) + (raw.back() != '\n'));
  EXPECT_EQ(big.front(), "#EXTM3U");
  // With LF line ends, joining adds one CR per item, so the size grows by the item count.
  EXPECT_EQ(JoinPlayListText(big).size(), raw.size() + big.size() - (raw.back() != '\n'));
  EXPECT_EQ(big[4], "/home/kadai/Music/COLLECTION/2004/Various Artists/"
                    "\xE5\xA1\x8A\xE9\xAD\x82 \xE3\x82\xB5\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\x89\xE3\x83\x88"
                    "\xE3\x83\xA9\xE3\x83\x83\xE3\x82\xAF \xE5\xA1\x8A\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB"
                    "\xE3\x83\x86\xE3\x83\x83\xE3\x82\xB7\xE3\x83\xA2\xE9\xAD\x82/06.mp3");
}

TEST(PlayListFileData, ListsOfOtherProgramsGoThroughTheirReaders) {
  if (!std::filesystem::exists(Data("mopidy"))) GTEST_SKIP() << "no shared test data";
  const std::string folder = std::filesystem::weakly_canonical(Data("mopidy")).string();
  // The M3U reader drops the header and EXT lines and joins names to the canonical folder of the
  // list.
  EXPECT_EQ(ReadAnyPlayList(Data("mopidy/two-ext.m3u").string()),
            (TItems{folder + "/song1.mp3", folder + "/song2.mp3"}));
  EXPECT_EQ(ReadAnyPlayList(Data("mopidy/empty-ext.m3u").string()), TItems{});
  // The cue sheet gives one item per track.
  EXPECT_EQ(ReadAnyPlayList(Data("clementine/twosongs.cue").string()).size(), 2u);
  EXPECT_THROW(ReadAnyPlayList(Data("clementine/missing.pls").string()), EPlayListFileError);
  // Only the program's own extension counts as its format.
  EXPECT_TRUE(IsOwnPlayListFormat("/l/party.pl"));
  EXPECT_FALSE(IsOwnPlayListFormat("/l/party.M3U"));
}

}  // namespace
