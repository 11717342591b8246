/*
 * Checks the natural name order used for folder songs and the recursive folder walk. NaturalLess
 * is tested pairwise over a list already in order, for strictness on ties, and on digit runs
 * longer than any integer. The walk runs over a temporary tree holding hidden files, non-song
 * files, a nested song and a symlink back to the root.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "control/FolderSongs.h"

namespace {

TEST(NaturalOrder, NumbersByValueLettersWithoutCase) {
  const std::vector<std::string> sorted = {"01 intro", "Track 2", "track 3", "track 10", "track 10b",
                                           "Track 100", "x"};
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    // Both directions are checked, so each pair must be strictly ordered and not merely
    // non-decreasing.
    EXPECT_TRUE(NaturalLess(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
    EXPECT_FALSE(NaturalLess(sorted[i + 1], sorted[i])) << sorted[i + 1] << " !< " << sorted[i];
  }
  // Equal by value and case, still a strict order.
  EXPECT_NE(NaturalLess("a02", "a2"), NaturalLess("a2", "a02"));
  // Names differing only in case still need a decided order, one way or the other.
  EXPECT_NE(NaturalLess("A", "a"), NaturalLess("a", "A"));
  EXPECT_FALSE(NaturalLess("same", "same"));
  // Digit runs far longer than any integer.
  EXPECT_TRUE(NaturalLess("t 99999999999999999999999", "t 100000000000000000000000"));
}

class FolderSongsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FRoot = std::filesystem::temp_directory_path() / ("tarq-folder-" + std::to_string(::getpid()));
    // Leftovers from an earlier run with the same process id are cleared so they cannot enter the
    // walk.
    std::filesystem::remove_all(FRoot);
    std::filesystem::create_directories(FRoot / "b/inner");
    std::filesystem::create_directories(FRoot / ".hidden");
    for (const char* name : {"song 10.mp3", "song 9.FLAC", "list.m3u", "notes.txt", ".secret.mp3", "b/inner/x.wav",
                             ".hidden/y.mp3", "a.opus"})
      std::ofstream(FRoot / name) << "x";
    // A link back up the tree must not make the walk endless.
    std::filesystem::create_directory_symlink(FRoot, FRoot / "b/loop");
  }
  void TearDown() override { std::filesystem::remove_all(FRoot); }
  std::string At(const std::string& Name) const { return (FRoot / Name).string(); }
  std::filesystem::path FRoot;
};

TEST_F(FolderSongsTest, SongsInNaturalOrderWithoutHiddenFilesOrLoops) {
  // Only song files are kept, so .m3u and .txt go, and dot-names and dot-folders are skipped;
  // "song 9" comes before "song 10" by value, and the nested song appears once even though b/loop
  // leads back up.
  EXPECT_EQ(SongsInFolder(FRoot.string()),
            (std::vector<std::string>{At("a.opus"), At("b/inner/x.wav"), At("song 9.FLAC"), At("song 10.mp3")}));
  EXPECT_TRUE(SongsInFolder(At("no such folder")).empty());
  // A path to a file rather than a folder yields no songs.
  EXPECT_TRUE(SongsInFolder(At("a.opus")).empty());
  EXPECT_TRUE(IsFolder(At("b")));
  EXPECT_FALSE(IsFolder(At("a.opus")));
}

}  // namespace
