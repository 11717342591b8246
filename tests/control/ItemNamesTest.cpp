#include <gtest/gtest.h>

#include "control/CDItemName.h"
#include "control/MediaKind.h"

namespace {

TEST(MediaKind, FirstHitInTheFileNamePartDecides) {
  const struct {
    const char* Name;
    TMediaKind Kind;
  } Cases[] = {
      {"/music/song.mp3", mkMpeg},
      {"/music/SONG.Mp3", mkMpeg},
      {"/music/take.wav", mkWave},
      {"/music/take.wav.mp3", mkMpeg},        // both: MPEG is searched first
      {"/music/mix.mp3.wav", mkMpeg},         // anywhere in the name, not only at the end
      {"/lists/party.pl", mkPlayList},
      {"/lists/party.pls", mkPlayList},
      {"/lists/party.M3U8", mkPlayList},
      {"/lists/party.xspf", mkPlayList},
      {"/lists/album.cue", mkPlayList},
      {"/lists/album.Cue#3", mkCueTrack},
      {"/lists/album.cue#0", mkUnknown},
      {"/music/a.flac", mkCodec},
      {"/music/a.OPUS", mkCodec},
      {"/music/a.m4a", mkCodec},
      {"/music/a.wv", mkCodec},
      {"/music/a.aiff", mkCodec},
      {"/music/a.wma", mkCodec},
      {"/music/a.mp2", mkMpeg},
      {"/music/Live.Place.flac", mkCodec},     // the final extension of the newer kinds decides
      {"/music/a.flac.bak", mkUnknown},
      {"/music/a.mp3.flac", mkCodec},
      {"/lists/old.M3U", mkPlayList},
      {"D:\\Track03.cda", mkCDTrack},
      {"/music/notes.txt", mkUnknown},
      {"", mkUnknown},
      // Folders do not count: a ".plasma" or "My.Playlists" folder does not make a playlist.
      {"/home/u/.plasma/Track01.cda", mkCDTrack},
      {"/home/u/My.Playlists/song.wav", mkWave},
      {"/home/u/old.mp3s/readme", mkUnknown},
      {"C:\\My.Playlists\\song.cda", mkCDTrack},
  };
  for (const auto& C : Cases) EXPECT_EQ(GetMediaKind(C.Name), C.Kind) << C.Name;
}

TEST(MediaKind, FileNamePartStripsBothKindsOfFolderSeparator) {
  EXPECT_EQ(FileNamePart("/a/b/c.mp3"), "c.mp3");
  EXPECT_EQ(FileNamePart("C:\\Music\\d.wav"), "d.wav");
  EXPECT_EQ(FileNamePart("plain.mp3"), "plain.mp3");
  EXPECT_EQ(FileNamePart("/folder/"), "");
}

TEST(CDItemName, DriveAndTrackFromTheName) {
  const struct {
    const char* Item;
    char Drive;
    int TrackIndex;
  } Cases[] = {
      {"E:\\Track12.cda", 'E', 11},
      {"d:\\Track7.cda", 'D', 6},   // one digit
      {"D:\\Track03.cda", 'D', 2},
      {"F:\\Track99.cda", 'F', 98},
      {"x.cda", 'X', -1},           // too short for a number: an invalid index, no crash
  };
  for (const auto& C : Cases) {
    EXPECT_TRUE(IsCDItemText(C.Item)) << C.Item;
    EXPECT_EQ(CDItemDrive(C.Item), C.Drive) << C.Item;
    EXPECT_EQ(CDItemTrackIndex(C.Item), C.TrackIndex) << C.Item;
  }
  EXPECT_FALSE(IsCDItemText("D:\\TRACK01.CDA"));  // the item test wants lower case
  EXPECT_EQ(CDItemName('E', 7), "E:\\Track07.cda");
}

TEST(CDItemName, LengthAddsLeftoverFramesAsAPlainCount) {
  const auto msf = [](uint32_t M, uint32_t S, uint32_t F) { return M | (S << 8) | (F << 16); };
  EXPECT_EQ(CDTrackLengthMs(msf(3, 20, 74)), 200074);
  EXPECT_EQ(CDTrackLengthMs(msf(0, 0, 0)), 0);
  EXPECT_EQ(CDTrackLengthMs(msf(61, 2, 1)), 3600000 + 60000 + 2000 + 1);  // past an hour
}

}  // namespace
