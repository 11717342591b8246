/*
 * Checks the decoder library loader. mpegSetLibraryPath redirects later loads to another shared
 * library, and each failed load shows an error message box. SetUp swaps in a handler that records
 * those texts, and TearDown restores the default path and the previous handler so later tests load
 * the normal library. The tests cover a missing library, a library without the decoder, and the
 * default library.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Errors.h"
#include "platform/msgloop/MessageBox.h"
#include "sources/MMMPEGFile.h"
#include "sources/MpegProbes.h"
#include "tests/sources/MpegFixtures.h"

namespace {

// Points the loader at another library for one test and collects the message boxes it shows.
class MpegLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetMessageBoxHandler returns the handler it replaces, and TearDown puts that one back.
    FPrevious = SetMessageBoxHandler([this](const std::string& Text, const std::string&, uint32_t Flags) {
      Messages.push_back(Text);
      EXPECT_EQ(Flags, MB_OK | MB_ICONERROR);
    });
  }
  void TearDown() override {
    mpegSetLibraryPath("");
    SetMessageBoxHandler(FPrevious);
  }

  std::vector<std::string> Messages;

 private:
  TMessageBoxHandler FPrevious;
};

TEST_F(MpegLoaderTest, MissingLibraryIsReportedAndEverythingElseStillWorks) {
  TMpegFixtures fixtures;
  if (!fixtures.Available()) GTEST_SKIP() << "sox and lame are needed to make MP3 fixtures";
  const std::string mp3 = fixtures.Encode("a.mp3", 44100, 2, 0.5, "-b 128");
  // An instance made while the library was there keeps working after the loader changes.
  TMMMPEGFile before;
  before.SetFileName(mp3);

  const std::string missing = fixtures.Path("nowhere/libmpg123.so.0");
  mpegSetLibraryPath(missing);
  EXPECT_EQ(mpegLibraryName(), missing);
  TMpegFileInfo info{};
  EXPECT_FALSE(IsMpegFile(mp3));
  EXPECT_FALSE(GetMpegFileInfo(mp3, info));
  try {
    TMMMPEGFile file;
    FAIL() << "constructed without the library";
  } catch (const EMMMpegError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to load " + missing);
  }
  // Every attempt asks again and says so again.
  ASSERT_EQ(Messages.size(), 3u);
  for (const std::string& text : Messages) EXPECT_EQ(text, "Unable to load " + missing);

  EXPECT_EQ(before.Layer(), 3);
  before.OpenFile();
  std::vector<uint8_t> buffer(4608);
  EXPECT_EQ(before.ReadDataBytes(buffer.data(), 4608), 4608);

  mpegSetLibraryPath("");
  // An empty path restores the default library name.
  EXPECT_EQ(mpegLibraryName(), "libmpg123.so.0");
  EXPECT_TRUE(IsMpegFile(mp3));
  TMMMPEGFile after;
  after.SetFileName(mp3);
  EXPECT_EQ(after.SampleRate(), 44100);
  // Loading the default library again adds no message.
  EXPECT_EQ(Messages.size(), 3u);
}

TEST_F(MpegLoaderTest, LibraryWithoutTheDecoderIsRefusedAsTheWrongVersion) {
  // This library loads but lacks the decoder. mpegLoadDecoder and the constructor each report, and
  // the first message is the version text.
  mpegSetLibraryPath("libm.so.6");
  EXPECT_FALSE(mpegLoadDecoder());
  EXPECT_THROW(TMMMPEGFile(), EMMMpegError);
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[0], "Invalid Mpeg Decoder DLL version");
}

TEST_F(MpegLoaderTest, DefaultLoaderAnswersTrueOnceAndStaysQuiet) {
  // Repeated calls keep answering true without showing a message.
  EXPECT_TRUE(mpegLoadDecoder());
  EXPECT_TRUE(mpegLoadDecoder());
  EXPECT_TRUE(Messages.empty());
  EXPECT_GE(mpeg_Version(), 16);
}

}  // namespace
