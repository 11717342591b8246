/*
 * Tests EnsureHelpPage, which places help.html and its pictures in a Help folder under the given
 * home folder. A first call copies the shipped page byte for byte along with every picture its img
 * tags name; an existing page is left as it is. An empty or root folder, or a file named Help in
 * the way, makes the call return false without touching that file.
 */
#include "app/HelpPage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/fs/AtomicFile.h"
#include "tests/support/WavTestFile.h"

namespace {

using wavtest::TTempDir;

// An unreadable file becomes a marker text so comparisons still run instead of failing on an empty
// optional.
std::string Read(const std::string& Path) { return ReadWholeFile(Path).value_or("<unreadable>"); }

TEST(HelpPage, FirstStartCopiesTheShippedGuideWithEveryPictureItShows) {
  TTempDir dir;
  const std::string folder = dir.File("home");
  ASSERT_TRUE(EnsureHelpPage(folder));
  const std::string page = Read(folder + "/Help/help.html");
  EXPECT_EQ(page, Read(std::string(TARQ_SOURCE_DIR) + "/data/help/help.html"));

  const std::regex image("<img src=\"([^\"]+)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), image); it != std::sregex_iterator(); ++it) {
    const std::string picture = folder + "/Help/" + (*it)[1].str();
    // Each picture name is taken from the src attribute matched by the regex, relative to the Help
    // folder.
    EXPECT_GT(std::filesystem::file_size(picture), 0u) << picture;  // throws, and fails, when absent
  }
}

TEST(HelpPage, APagePresentIsKeptAsTheUserLeftIt) {
  TTempDir dir;
  const std::string folder = dir.File("home");
  std::filesystem::create_directories(folder + "/Help");
  ASSERT_TRUE(WriteFileAtomically(folder + "/Help/help.html", "my notes"));
  EXPECT_TRUE(EnsureHelpPage(folder));
  EXPECT_EQ(Read(folder + "/Help/help.html"), "my notes");
}

TEST(HelpPage, NoPageWhenTheFolderIsUnknownOrHelpCannotBeAFolder) {
  EXPECT_FALSE(EnsureHelpPage(""));
  EXPECT_FALSE(EnsureHelpPage("/"));

  TTempDir dir;
  const std::string folder = dir.File("home");
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(WriteFileAtomically(folder + "/Help", "a file in the way"));
  EXPECT_FALSE(EnsureHelpPage(folder));
  EXPECT_EQ(Read(folder + "/Help"), "a file in the way");
}

}  // namespace
