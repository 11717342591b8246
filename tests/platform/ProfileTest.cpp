/*
 * Tests the INI-style profile functions against a file in a per-process temporary folder, which
 * the fixture creates before each test and removes after it. Reads are expected to match sections
 * and keys without regard to case, trim unquoted values and strip quotes. Writes rewrite the file
 * with CRLF line ends, keep comments, blank lines and order, and go through WriteFileAtomically,
 * so a failed write leaves the old file whole. The last tests cover length caps on values, legacy
 * Windows-1252 files and the UTF-8 checks of TextEncoding.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/fs/AtomicFile.h"
#include "platform/profile/Profile.h"
#include "platform/text/TextEncoding.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() / ("tarq-profile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FDir);
    FFile = (FDir / "player.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  // Writes the bytes as given, without line-end translation, so each test controls whether lines
  // end in LF or CRLF.
  void Write(const std::string& Text) { std::ofstream(FFile, std::ios::binary) << Text; }
  // A missing or unreadable file comes back as a marker, so it can be compared like any text.
  std::string Read() { return ReadWholeFile(FFile).value_or("<missing>"); }

  std::filesystem::path FDir;
  std::string FFile;
};

TEST_F(ProfileTest, ReadsValuesWithoutRegardToCaseAndTrimsThem) {
  Write("; comment\r\n[Setting]\r\nVolume = 12000 \r\nName=\"  quoted  \"\r\n\r\n[File]\r\nCount=2\r\n");
  EXPECT_EQ(GetPrivateProfileString("setting", "VOLUME", "x", FFile), "12000");
  EXPECT_EQ(GetPrivateProfileString("Setting", "Name", "x", FFile), "  quoted  ");
  EXPECT_EQ(GetPrivateProfileString("Setting", "Count", "dflt", FFile), "dflt");  // other section
  EXPECT_EQ(GetPrivateProfileString("Nowhere", "Count", "dflt", FFile), "dflt");
  // A missing file behaves like a missing key.
  EXPECT_EQ(GetPrivateProfileString("File", "Count", "dflt", FFile + ".missing"), "dflt");
}

TEST_F(ProfileTest, IntegersKeepTheirSignAndFallBackOnlyWhenMissing) {
  Write("[Setting]\neq7=-5\nVolume=16384\nBad=abc\nEmpty=\nTail=12px\nHuge=99999999999\n");
  EXPECT_EQ(GetPrivateProfileInt("Setting", "eq7", 0, FFile), -5);
  EXPECT_EQ(GetPrivateProfileInt("Setting", "Volume", 0, FFile), 16384);
  // A value without leading digits reads as 0, not as the default; only a missing or empty value
  // gives the default.
  EXPECT_EQ(GetPrivateProfileInt("Setting", "Bad", 7, FFile), 0);
  EXPECT_EQ(GetPrivateProfileInt("Setting", "Empty", 7, FFile), 7);
  // Digits are read up to the first non-digit, so 12px gives 12.
  EXPECT_EQ(GetPrivateProfileInt("Setting", "Tail", 7, FFile), 12);
  // A value too large for 32 bits is clamped to the largest int.
  EXPECT_EQ(GetPrivateProfileInt("Setting", "Huge", 7, FFile), 2147483647);
  EXPECT_EQ(GetPrivateProfileInt("Setting", "Missing", 3, FFile), 3);
}

TEST_F(ProfileTest, WritesKeepEverythingElseInPlace) {
  Write("; keep me\n[Setting]\nVolume=1\n\n[Other]\nA=b\n");
  ASSERT_TRUE(WritePrivateProfileString("setting", "Volume", "2", FFile));
  ASSERT_TRUE(WritePrivateProfileString("Setting", "Balance", "-3", FFile));
  ASSERT_TRUE(WritePrivateProfileString("New", "Key", "v", FFile));
  // Balance is appended to Setting before its blank line, the new section goes at the end of the
  // file, and every line now ends in CRLF.
  EXPECT_EQ(Read(), "; keep me\r\n[Setting]\r\nVolume=2\r\nBalance=-3\r\n\r\n[Other]\r\nA=b\r\n[New]\r\nKey=v\r\n");
  EXPECT_EQ((std::vector<std::string>{"Volume", "Balance"}), GetPrivateProfileKeys("Setting", FFile));
  ASSERT_TRUE(DeletePrivateProfileKey("Setting", "Volume", FFile));
  ASSERT_TRUE(DeletePrivateProfileSection("Other", FFile));
  // Deleting Other removes its header and keys, but the blank line before it stays.
  EXPECT_EQ(Read(), "; keep me\r\n[Setting]\r\nBalance=-3\r\n\r\n[New]\r\nKey=v\r\n");
}

TEST_F(ProfileTest, CreatesAMissingFileAndNeverReplacesAnUnreadableOne) {
  ASSERT_TRUE(WritePrivateProfileString("Setting", "Volume", "5", FFile));
  EXPECT_EQ(GetPrivateProfileInt("Setting", "Volume", 0, FFile), 5);
  // Something that exists but cannot be read as a file stays as it is.
  const std::string folder = (FDir / "folder.ini").string();
  std::filesystem::create_directory(folder);
  // A path that is a directory cannot be read as a profile, so the write fails and the directory
  // is left in place.
  EXPECT_FALSE(WritePrivateProfileString("Setting", "Volume", "6", folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(ProfileTest, AFileWithoutReadPermissionIsNotReplaced) {
  ASSERT_TRUE(WritePrivateProfileString("Setting", "Volume", "5", FFile));
  // Root could still read the file at mode 0, so the check would not hold.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  ::chmod(FFile.c_str(), 0);
  // An existing file that cannot be read is left alone rather than rewritten.
  EXPECT_FALSE(WritePrivateProfileString("Setting", "Volume", "6", FFile));
  ::chmod(FFile.c_str(), 0644);
  EXPECT_EQ(GetPrivateProfileInt("Setting", "Volume", 0, FFile), 5);
}

TEST_F(ProfileTest, AFailedWriteLeavesTheOldFileWhole) {
  Write("[Setting]\nVolume=1\n");
  // A folder where the temporary file should go cannot be written: the write fails cleanly.
  const std::string inMissingDir = (FDir / "gone" / "player.ini").string();
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(inMissingDir, "x", &error));
  // The error text names the temporary file that could not be created.
  EXPECT_NE(error.find("temporary"), std::string::npos);
  EXPECT_EQ(Read(), "[Setting]\nVolume=1\n");
  // No temporary files are left behind.
  ASSERT_TRUE(WritePrivateProfileString("Setting", "Volume", "2", FFile));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(FDir)) ++files;
  // Only player.ini remains after a successful write.
  EXPECT_EQ(files, 1);
}

TEST_F(ProfileTest, LongValuesAreCutAtACharacterBoundary) {
  Write("[Messages]\nText=" + std::string(600, 'a') + "\nWide=\xC3\xA9\xC3\xA9\xC3\xA9\n");
  // The last argument caps the result, so 600 ASCII bytes are cut to 511.
  EXPECT_EQ(GetPrivateProfileString("Messages", "Text", "", FFile, 511).size(), 511u);
  // A cap of 2 keeps two whole two-byte characters, 4 bytes, and never splits one.
  EXPECT_EQ(GetPrivateProfileString("Messages", "Wide", "", FFile, 2), "\xC3\xA9\xC3\xA9");
}

TEST_F(ProfileTest, OldWindowsFilesAreReadAsWindows1252) {
  Write("[Player]\nName=Caf\xE9 \x80\n");  // Latin-1 e-acute and the euro sign of cp1252
  EXPECT_EQ(GetPrivateProfileString("Player", "Name", "", FFile), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(TextEncoding, RecognisesUtf8AndConvertsTheRest) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("\xE6\x97\xA5\xE6\x9C\xAC"));
  EXPECT_FALSE(IsValidUtf8("\xE9t\xE9"));
  EXPECT_FALSE(IsValidUtf8("\xC3"));          // cut short
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
  // A leading byte order mark is dropped.
  EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBFok"), "ok");
  EXPECT_EQ(Cp1252ToUtf8("\x93q\x94"), "\xE2\x80\x9Cq\xE2\x80\x9D");
}

}  // namespace
