/*
 * Tests a CD access library that serves disc images as extra drives, covering drive listing, the
 * table of contents, frame reads, CD-Text and ISRC, drive control and error reporting. Each test
 * builds a generated disc with TDisc and opens a library instance with TCdda. TCdda sets the image
 * list and settings folder in the environment before calling cdda_Init and calls cdda_Done when it
 * goes out of scope. Image drives come after the machine's own drives, so tests find them by
 * counting back from the total. Most failures are checked through their error text, which also
 * shows the code is one the library knows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cdda/Cdda.h"
#include "tests/support/DiscImage.h"

using testdisc::TDisc;
using testdisc::TScopedEnv;

namespace {

std::string ErrorText(int32_t Code) {
  char text[256] = {};
  return cdda_GetErrorText(Code, text, sizeof(text)) == 0 ? std::string(text) : std::string("<none>");
}

// A library instance over the given images, with an empty settings folder.
class TCdda {
 public:
  // FImages and FHome are initialised before the body runs, so cdda_Init already sees both
  // variables. The default home does not exist, so no settings file adds drives.
  explicit TCdda(const std::string& Images, const std::string& Home = "/nonexistent-tarq-home")
      : FImages("TARQ_CD_IMAGES", Images), FHome("TARQ_PLAYER_HOME", Home) {
    // cdda_Init takes the code in and writes its result code back into it. It returns handle 0 on
    // failure, as the missing-library test shows.
    uint32_t code = CDDA_INIT_CODE;
    uint8_t flag = 0;
    Handle = cdda_Init(code, flag);
    Code = code;
  }
  // The destructor body runs before the members are destroyed, so cdda_Done still runs with both
  // variables set.
  ~TCdda() {
    if (Handle != 0) cdda_Done(Handle);
  }
  // The index of the first image drive: the machine's own drives come first.
  int32_t FirstImage(int32_t Images) const { return cdda_GetNumDevices(Handle) - Images; }

  TScopedEnv FImages, FHome;
  uint32_t Handle = 0;
  uint32_t Code = 0;
};

// Copies the bytes in host order and drops a trailing odd byte.
std::vector<int16_t> Samples(const std::vector<char>& Bytes) {
  std::vector<int16_t> samples(Bytes.size() / 2);
  std::memcpy(samples.data(), Bytes.data(), samples.size() * 2);
  return samples;
}

}  // namespace

TEST(Cdda, DrivesComeFromTheEnvironmentThenTheSettingsInOrderFromD) {
  TDisc disc;
  const std::string home = disc.Folder.string();
  // The [Player] entry must be ignored. Keys in [cd] match in any case, allow spaces around "=",
  // and are put in numeric order whatever order they appear in. Image4 is expected to be dropped
  // because Image3 is missing: the fifth index below is no drive.
  std::ofstream(home + "/player.ini") << "[Player]\nImage1=/wrong\n[cd]\nimage2=/ini/two.cue\nImage1 = /ini/one.cue\n"
                                      << "Image4=/ini/after-gap.cue\n";
  // Drives from the colon-separated variable come first, followed by the ones from the settings
  // file.
  TCdda cdda("/env/a.cue:" + disc.Cue, home);
  ASSERT_EQ(cdda.Code, 0u);
  const int32_t first = cdda.FirstImage(4);
  ASSERT_GE(first, 0);
  const std::vector<std::string> expected = {"/env/a.cue", disc.Cue, "/ini/one.cue", "/ini/two.cue"};
  for (int32_t i = 0; i < 4; ++i) {
    char name[256] = {};
    char letter = 0;
    ASSERT_EQ(cdda_GetDeviceName(cdda.Handle, first + i, name, sizeof(name)), 0);
    ASSERT_EQ(cdda_GetDriveLetter(cdda.Handle, first + i, letter), 0);
    EXPECT_EQ(name, expected[i]);
    // Letters count from D over every drive, the machine's own included. With two real drives, for
    // example, the first image drive is F.
    EXPECT_EQ(letter, 'D' + first + i);
  }
  char letter = 0;
  EXPECT_EQ(ErrorText(cdda_GetDriveLetter(cdda.Handle, first + 4, letter)), "There is no CD drive with this number");
}

TEST(Cdda, TableOfContentsOfAGeneratedDisc) {
  TDisc disc;
  TCdda cdda(disc.Cue);
  ASSERT_EQ(cdda_SetDeviceID(cdda.Handle, cdda.FirstImage(1)), 0);
  EXPECT_EQ(cdda_GetDeviceReady(cdda.Handle), 0);
  EXPECT_EQ(cdda_GetDeviceStatus(cdda.Handle), CDDA_MODE_STOPPED);
  TCDTrackList toc;
  ASSERT_EQ(cdda_ReadTOC(cdda.Handle, &toc), 0);
  ASSERT_EQ(toc.Count, 3);
  // Frames 113, 157 and 40 from 00:02.00 on (minutes in the low byte, frames in the third).
  struct { uint32_t Start, Length; TCDTrackType Type; } expected[] = {
      {0x000200, 0x260100, ttAudio},  // 00:02.00 for 00:01.38
      {0x260300, 0x070200, ttAudio},  // 00:03.38 for 00:02.07
      {0x2D0500, 0x280000, ttData},   // 00:05.45 for 00:00.40
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // EXPECT_EQ binds its arguments by reference, and a reference cannot bind to a field of a
    // packed struct, so each value is copied into a temporary first.
    EXPECT_EQ(uint32_t{toc.Tracks[i].Start}, expected[i].Start);  // packed: copied out
    EXPECT_EQ(uint32_t{toc.Tracks[i].Length}, expected[i].Length);
    EXPECT_EQ(toc.Tracks[i].TrackType, expected[i].Type);
  }
  // The packed layout: start at byte 4 + 21 of the second record.
  uint32_t start2 = 0;
  // The offset skips the 4-byte count, one whole 21-byte record and the first 4 bytes of the
  // second record. A change to the record layout or its packing fails here.
  std::memcpy(&start2, reinterpret_cast<const char*>(&toc) + 4 + 21 + 4, 4);
  EXPECT_EQ(start2, 0x260300u);
}

TEST(Cdda, ReadsFramesByNumberInAllThreeWays) {
  TDisc disc;
  TCdda cdda(disc.Cue);
  ASSERT_EQ(cdda_SetDeviceID(cdda.Handle, cdda.FirstImage(1)), 0);
  // Frame numbers count from the start of track 1, with no 150-frame lead-in. Starting at the
  // length of track 1 therefore reads exactly track 2.
  const int32_t first = testdisc::kTrackFrames[0];
  const int32_t frames = testdisc::kTrackFrames[1];
  std::vector<char> direct(static_cast<size_t>(frames) * CDDA_FRAME_BYTES);
  ASSERT_EQ(cdda_ReadAudio(cdda.Handle, direct.data(), first, frames), 0);
  EXPECT_EQ(Samples(direct), disc.Track2);

  using TInit = int32_t (*)(uint32_t, int32_t, int32_t, int32_t);
  using TRead = int32_t (*)(uint32_t, void*);
  using TDone = int32_t (*)(uint32_t);
  struct { const char* Name; TInit Init; TRead Read; TDone Done; } modes[] = {
      {"burst", cdda_InitBurstCopy, cdda_ReadAudioBurst, cdda_DoneBurstCopy},
      {"sync", cdda_InitSyncCopy, cdda_ReadAudioSync, cdda_DoneSyncCopy},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.Name);
    // The device is opened before each copy mode starts and closed once the mode is done.
    ASSERT_EQ(cdda_OpenDevice(cdda.Handle, 1), 0);
    // Each copy hands out blocks of 64 frames.
    ASSERT_EQ(mode.Init(cdda.Handle, 64, first, frames), 0);
    std::vector<char> copied;
    std::vector<char> block(64 * CDDA_FRAME_BYTES);
    for (int32_t left = frames; left > 0; left -= 64) {
      ASSERT_EQ(mode.Read(cdda.Handle, block.data()), 0);
      // The last block of a range is partial, so only the frames still left are kept. For a
      // 157-frame track the blocks give 64, 64 and then 29 frames.
      copied.insert(copied.end(), block.begin(), block.begin() + std::min(left, 64) * CDDA_FRAME_BYTES);
    }
    EXPECT_EQ(Samples(copied), disc.Track2);
    // A copy that has delivered its range refuses further reads. After Done, reads fail with a
    // different text.
    EXPECT_EQ(ErrorText(mode.Read(cdda.Handle, block.data())), "The copy has already delivered its whole range");
    EXPECT_EQ(mode.Done(cdda.Handle), 0);
    EXPECT_EQ(ErrorText(mode.Read(cdda.Handle, block.data())), "No copy has been started");
    EXPECT_EQ(cdda_CloseDevice(cdda.Handle), 0);
  }
  // Nothing is read outside the disc.
  EXPECT_EQ(ErrorText(cdda_ReadAudio(cdda.Handle, direct.data(), 300, 20)), "The frames asked for lie outside the disc");
  EXPECT_EQ(ErrorText(cdda_InitBurstCopy(cdda.Handle, 10, -1, 5)), "Invalid parameter");
}

TEST(Cdda, CDTextAndISRCFromTheCueSheet) {
  TDisc disc;
  TCdda cdda(disc.Cue);
  ASSERT_EQ(cdda_SetDeviceID(cdda.Handle, cdda.FirstImage(1)), 0);
  TCDTextBlocks blocks = {};
  ASSERT_EQ(cdda_ReadCDText(cdda.Handle, &blocks), 0);
  ASSERT_NE(blocks[0], nullptr);
  EXPECT_STREQ(blocks[0]->Title[0], "Two Tones");
  EXPECT_STREQ(blocks[0]->Performer[0], "Tarq Test");
  EXPECT_STREQ(blocks[0]->Title[2], "High");
  EXPECT_EQ(cdda_FreeCDText(cdda.Handle, &blocks), 0);
  // Freeing the text blocks also resets the caller's pointer.
  EXPECT_EQ(blocks[0], nullptr);

  char isrc[16] = {};
  // Track numbers start at 1. Track 2 exists but carries no ISRC, whereas 4 is beyond the three
  // tracks and so counts as a bad parameter.
  EXPECT_EQ(cdda_ReadISRC(cdda.Handle, 1, isrc), 0);
  EXPECT_STREQ(isrc, "GBAYE0000001");
  EXPECT_EQ(ErrorText(cdda_ReadISRC(cdda.Handle, 2, isrc)), "The track has no ISRC");
  EXPECT_EQ(ErrorText(cdda_ReadISRC(cdda.Handle, 4, isrc)), "Invalid parameter");
}

TEST(Cdda, DriveControlOnAnImage) {
  TDisc disc;
  TCdda cdda(disc.Cue);
  ASSERT_EQ(cdda_SetDeviceID(cdda.Handle, cdda.FirstImage(1)), 0);
  // Lock, load, speed and stop all succeed on an image. Playing through the drive is refused,
  // pause fails, and the position is negative.
  EXPECT_EQ(cdda_LockMedia(cdda.Handle, true), 0);
  EXPECT_EQ(cdda_LoadMedia(cdda.Handle, false), 0);
  EXPECT_EQ(cdda_SetSpeed(cdda.Handle, 353), 0);
  EXPECT_EQ(cdda_StopAudio(cdda.Handle), 0);
  EXPECT_LT(cdda_GetPosition(cdda.Handle), 0);
  EXPECT_EQ(ErrorText(cdda_PlayAudio(cdda.Handle, 0x000200, 0x000100)),
            "A disc image cannot be played through the drive's audio output");
  EXPECT_NE(cdda_PauseAudio(cdda.Handle), 0);
  TCDDeviceCaps caps;
  ASSERT_EQ(cdda_GetDeviceCaps(cdda.Handle, &caps), 0);
  EXPECT_EQ(caps.CddaFlags & 0x23, 0x23);
  // The caps report the speed last set, not a fixed value.
  EXPECT_EQ(caps.CurReadSpeed, 353);
  EXPECT_GE(caps.MaxReadSpeed, caps.CurReadSpeed);
}

TEST(Cdda, SheetsNamingTheirDataInAnotherCaseOrRelativelyStillOpen) {
  TDisc disc("DISC.Bin");
  // A cdrdao sheet for the same data, named relative to its own folder.
  const std::string toc = (disc.Folder / "other.toc").string();
  // This sheet names the data file in a third spelling of its case and by a path relative to the
  // sheet. Its single audio track starts at 0 and runs for the length of track 1.
  std::ofstream(toc) << "CD_DA\nTRACK AUDIO\nFILE \"Disc.BIN\" 0 " << testdisc::MSF(testdisc::kTrackFrames[0]) << "\n";
  TCdda cdda(disc.Cue + ":" + toc);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(cdda_SetDeviceID(cdda.Handle, cdda.FirstImage(2) + i), 0);
    std::vector<char> frames(5 * CDDA_FRAME_BYTES);
    ASSERT_EQ(cdda_ReadAudio(cdda.Handle, frames.data(), 0, 5), 0);
    // A frame holds 2352 bytes, which is 1176 16-bit samples.
    EXPECT_TRUE(std::equal(disc.Track1.begin(), disc.Track1.begin() + 5 * 1176, Samples(frames).begin()));
  }
}

TEST(Cdda, MissingAndDamagedImagesAnswerErrorTexts) {
  TDisc disc;
  const std::string damaged = (disc.Folder / "damaged.cue").string();
  // This sheet names a data file that does not exist and has an index that cannot be valid. It
  // must count as damaged, not as a missing disc.
  std::ofstream(damaged) << "FILE \"nothing-here.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 99:99:99\n";
  const std::string garbage = (disc.Folder / "garbage.cue").string();
  std::ofstream(garbage) << std::string(3000, '\x01');
  TCdda cdda((disc.Folder / "gone.cue").string() + ":" + damaged + ":" + garbage);
  const int32_t first = cdda.FirstImage(3);
  const std::string noDisc = "No disc in the drive (or its disc image file is missing)";
  const std::string broken = "The disc image is damaged or is not a CD image";
  const std::string expected[] = {noDisc, broken, broken};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(cdda_SetDeviceID(cdda.Handle, first + i), 0);
    TCDTrackList toc;
    EXPECT_EQ(ErrorText(cdda_GetDeviceReady(cdda.Handle)), expected[i]);
    EXPECT_EQ(ErrorText(cdda_ReadTOC(cdda.Handle, &toc)), expected[i]);
    // A failed read still leaves the table empty rather than undefined.
    EXPECT_EQ(toc.Count, 0);
    EXPECT_EQ(ErrorText(cdda_OpenDevice(cdda.Handle, 1)), expected[i]);
    EXPECT_EQ(ErrorText(cdda_InitBurstCopy(cdda.Handle, 10, 0, 10)), expected[i]);
    EXPECT_EQ(cdda_GetDeviceStatus(cdda.Handle), CDDA_MODE_NOT_READY);
  }
}

TEST(Cdda, ImagesFromTheWildNeverCrash) {
  const std::string folder = std::string(TARQ_TESTDATA_DIR) + "/libcdio";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no test data at " << folder;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".cue" || entry.path().extension() == ".toc") names.push_back(entry.path().string());
  // Sorting fixes the drive order, so a failure names the same file on every run.
  std::sort(names.begin(), names.end());
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "" : ":") + name;
  TCdda cdda(list);
  const int32_t first = cdda.FirstImage(static_cast<int32_t>(names.size()));
  int readable = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(cdda_SetDeviceID(cdda.Handle, first + static_cast<int32_t>(i)), 0);
    TCDTrackList toc;
    const int32_t result = cdda_ReadTOC(cdda.Handle, &toc);
    // Every result, failure or not, must map to a known text.
    EXPECT_NE(ErrorText(result), "<none>");
    if (result != 0) continue;
    ++readable;
    for (int t = 0; t < toc.Count; ++t) {
      if (toc.Tracks[t].TrackType != ttAudio) continue;
      std::vector<char> frame(CDDA_FRAME_BYTES);
      const int32_t read = cdda_ReadAudio(cdda.Handle, frame.data(), toc.Tracks[t].StartFrame, 1);
      EXPECT_NE(ErrorText(read), "<none>");
    }
  }
  EXPECT_GT(readable, 0);  // cdda.cue at least is a good disc
}

TEST(Cdda, BadHandlesAndUnknownCodes) {
  uint32_t none = 12345678;
  char text[256];
  EXPECT_EQ(ErrorText(cdda_SetDeviceID(none, 0)), "Invalid CD library handle");
  EXPECT_EQ(cdda_GetNumDevices(none), 0);
  EXPECT_EQ(cdda_Done(none), CDDA_ERR_HANDLE);
  EXPECT_NE(cdda_GetErrorText(9999, text, sizeof(text)), 0);
  TCdda cdda("");
  // With no SetDeviceID call, the drive check fails first, even for a zero-frame read.
  EXPECT_EQ(ErrorText(cdda_ReadAudio(cdda.Handle, text, 0, 0)), "No CD drive is selected");
}

TEST(Cdda, AMissingLibraryIsReportedOnceAndRemembered) {
  std::vector<std::string> messages;
  cdda_SetMessageHook([&](const std::string& Text) { messages.push_back(Text); });
  cdda_SetLibraryPath("/nonexistent/libcdio.so.19");
  // The second failed load must not send a second message, as checked below.
  EXPECT_FALSE(cdda_LoadLibrary());
  EXPECT_FALSE(cdda_LoadLibrary());
  uint32_t code = CDDA_INIT_CODE;
  uint8_t flag = 0;
  EXPECT_EQ(cdda_Init(code, flag), 0u);
  EXPECT_EQ(ErrorText(static_cast<int32_t>(code)), "The CD access library (libcdio) could not be loaded");
  EXPECT_EQ(messages, std::vector<std::string>{"Unable to load /nonexistent/libcdio.so.19"});
  EXPECT_EQ(cdda_LibraryName(), "/nonexistent/libcdio.so.19");
  // Resetting the path and the hook lets later tests load the real library. The final load shows
  // that the failure is no longer remembered once the path changes.
  cdda_SetLibraryPath("");
  cdda_SetMessageHook(nullptr);
  EXPECT_TRUE(cdda_LoadLibrary());
}
