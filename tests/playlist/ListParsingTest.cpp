// The readers on text made for the case: names, encodings, and broken input.
#include <gtest/gtest.h>

#include "playlist/EntryLocation.h"
#include "playlist/PlayListReader.h"
#include "playlist/UriReference.h"

namespace {

// Gathers only the locations, so a whole list can be compared in one expectation.
std::vector<std::string> Locations(const TPlayListRead& Read) {
  std::vector<std::string> out;
  for (const TPlayListEntry& entry : Read.Entries) out.push_back(entry.Location);
  return out;
}

// Relative names are joined to the list's folder "/lists" and their "." and ".." parts are folded,
// so "..\\Music\\a.mp3" becomes "/Music/a.mp3". Local file URLs are percent-decoded, and a URL
// with any other host is kept unchanged. A colon or '%' in a plain name is not taken as a scheme
// or an escape.
TEST(EntryLocation, NamesBecomePathsThePlayerOpens) {
  struct TCase {
    const char* Entry;
    const char* Expected;
  } cases[] = {
      {"song.mp3", "/lists/song.mp3"},
      {"..\\Music\\a.mp3", "/Music/a.mp3"},
      {"./sub/../b.flac", "/lists/b.flac"},
      {"/abs/c.ogg", "/abs/c.ogg"},
      {"file:///abs/with%20space%23.ogg", "/abs/with space#.ogg"},
      {"file://localhost/x.wav", "/x.wav"},
      {"file://otherhost/x.wav", "file://otherhost/x.wav"},
      {"http://host/x%20y.mp3", "http://host/x%20y.mp3"},
      {"C:\\Music\\a.mp3", "C:/Music/a.mp3"},
      {"D:\\Track03.cda", "D:\\Track03.cda"},
      {"Live: in Rome.mp3", "/lists/Live: in Rome.mp3"},
      {"100%.mp3", "/lists/100%.mp3"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ResolveEntryLocation(c.Entry, "/lists"), c.Expected) << c.Entry;
}

TEST(UriReference, ResolvesAsRfc3986Says) {
  // Each case resolves one relative reference against this base.
  const char* base = "http://a/b/c/d;p?q";
  struct TCase {
    const char* Reference;
    const char* Expected;
  } cases[] = {
      {"g", "http://a/b/c/g"},        {"./g", "http://a/b/c/g"},  {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},           {"//g", "http://g"},        {"../g", "http://a/b/g"},
      {"../..", "http://a/"},         {"../../../g", "http://a/g"}, {"g;x=1/../y", "http://a/b/c/y"},
      {"..", "http://a/b/"},          {"g:h", "g:h"},             {"?y", "http://a/b/c/d;p?y"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ResolveUriReference(base, c.Reference), c.Expected) << c.Reference;
  // Space, '#' and '%' must be percent-encoded, or reading the URL back would give a different
  // path.
  EXPECT_EQ(FileUriOf("/a b/#c%.x"), "file:///a%20b/%23c%25.x");
}

// The text mixes CRLF, a lone CR and LF line ends. Text before the first comma after "#EXTINF:" is
// the length, and anything after the number, such as attributes, is ignored. -1 means no length.
// The last "#EXTINF:bad" has no song after it, so it adds nothing.
TEST(M3u, ExtInfNamesTheNextSongOnly) {
  const TPlayListRead read = ParsePlayList(TPlayListFormat::M3u,
                                           "#EXTM3U\r\n#EXTINF:12,A - B\r\none.mp3\r\n\r\n# note\rtwo.mp3\n"
                                           "#EXTINF:-1 tvg-id=\"x\",Radio\nhttp://r/s\n#EXTINF:bad\n",
                                           "/l/list.m3u");
  ASSERT_TRUE(read.Ok);
  ASSERT_EQ(Locations(read), (std::vector<std::string>{"/l/one.mp3", "/l/two.mp3", "http://r/s"}));
  EXPECT_EQ(read.Entries[0].Title, "A - B");
  EXPECT_EQ(read.Entries[0].LengthSeconds, 12);
  // The EXTINF line was used up by the first song, so the second has no title.
  EXPECT_EQ(read.Entries[1].Title, "");
  EXPECT_EQ(read.Entries[2].Title, "Radio");
  EXPECT_EQ(read.Entries[2].LengthSeconds, UnknownLength);
}

TEST(M3u, ReadsUtf16AndWindows1252) {
  // Big-endian UTF-16 with a byte order mark: every ASCII character is a zero byte then the
  // character.
  const std::string utf16be("\xFE\xFF\0a\0.\0m\0p\0\x33\0\n", 14);
  EXPECT_EQ(Locations(ParsePlayList(TPlayListFormat::M3u, utf16be, "/l/x.m3u")), std::vector<std::string>{"/l/a.mp3"});
  // A lone surrogate and an odd byte: replaced, not a crash.
  const std::string broken("\xFF\xFE\x00\xD8x\0\n\0y", 9);
  EXPECT_EQ(ParsePlayList(TPlayListFormat::M3u, broken, "/l/x.m3u").Entries.size(), 2u);
  // Bytes that are not valid UTF-8 are read as Windows-1252 and given back as UTF-8, so each of
  // the two bytes becomes a longer sequence.
  EXPECT_EQ(Locations(ParsePlayList(TPlayListFormat::M3u, "caf\xE9\x80.mp3\n", "/l/x.m3u")),
            std::vector<std::string>{"/l/caf\xC3\xA9\xE2\x82\xAC.mp3"});
}

// Keys are matched without case, and a later "File1" replaces the earlier one. Songs come in
// number order, not file order. "Title3" has no file, so it makes no entry. A length that is not a
// number gives UnknownLength. Keys after another section header are not read.
TEST(Pls, KeysIgnoreCaseAndSongsFollowTheirNumbers) {
  const TPlayListRead read = ParsePlayList(TPlayListFormat::Pls,
                                           "[Playlist]\nFILE2=b.mp3\nfile1=a.mp3\nTitle1=First\nLENGTH1=5\n"
                                           "title2=Second\nlength2=x\nTitle3=no file\nFile1=a2.mp3\n"
                                           "[other]\nFile4=not.mp3\n",
                                           "/l/x.pls");
  ASSERT_TRUE(read.Ok);
  ASSERT_EQ(Locations(read), (std::vector<std::string>{"/l/a2.mp3", "/l/b.mp3"}));
  EXPECT_EQ(read.Entries[0].Title, "First");
  EXPECT_EQ(read.Entries[0].LengthSeconds, 5);
  EXPECT_EQ(read.Entries[1].LengthSeconds, UnknownLength);
}

// Only the first location of a track is used, and a track without one is skipped. The playlist's
// file base makes the first location a local path, percent-decoded. The second track's own base
// replaces it. The duration is in milliseconds, so 61499 gives 61 seconds.
TEST(Xspf, PercentEncodedFileUrlsAndNestedBases) {
  const TPlayListRead read = ParsePlayList(
      TPlayListFormat::Xspf,
      "<playlist xmlns='http://xspf.org/ns/0/' xml:base='file:///music/'><trackList>"
      "<track><location>Caf%C3%A9/01%20One.flac</location><location>ignored</location>"
      "<title>One</title><creator>Me</creator><duration>61499</duration></track>"
      "<track><title>no location</title></track>"
      "<track xml:base='http://h/x/'><location>y.ogg</location></track>"
      "</trackList></playlist>",
      "/l/list.xspf");
  ASSERT_TRUE(read.Ok) << read.Error;
  ASSERT_EQ(Locations(read), (std::vector<std::string>{"/music/Caf\xC3\xA9/01 One.flac", "http://h/x/y.ogg"}));
  EXPECT_EQ(read.Entries[0].Title, "One");
  EXPECT_EQ(read.Entries[0].Artist, "Me");
  EXPECT_EQ(read.Entries[0].LengthSeconds, 61);
}

// Each case gives whether reading succeeds. The XSPF cases are empty, cut off, of the wrong root,
// or have entities that each repeat the one before ten times; all must fail, not expand. A PLS
// without its section header fails, but blank lines read as an empty list. A sheet with only a REM
// line fails.
TEST(BrokenLists, GiveAClearErrorOrAnEmptyList) {
  struct TCase {
    TPlayListFormat Format;
    std::string Bytes;
    bool Ok;
  } cases[] = {
      {TPlayListFormat::Xspf, "", false},
      {TPlayListFormat::Xspf, "<playlist><trackList><track><location>a", false},
      {TPlayListFormat::Xspf, "<html><body/></html>", false},
      {TPlayListFormat::Xspf, "<!DOCTYPE p [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                              "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
                              "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>"
                              "<!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'><!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'>]>"
                              "<playlist><trackList><track><location>&h;</location></track></trackList></playlist>",
       false},
      {TPlayListFormat::Pls, "\n\n", true},
      {TPlayListFormat::Pls, "File1=a.mp3\n", false},
      {TPlayListFormat::Pls, std::string("\0\xFF\x01[", 4), false},
      {TPlayListFormat::Cue, "REM only\n", false},
      {TPlayListFormat::M3u, std::string(3, '\0'), true},  // no name holds a NUL: empty
      {TPlayListFormat::Unknown, "x", false},
  };
  for (const TCase& c : cases) {
    const TPlayListRead read = ParsePlayList(c.Format, c.Bytes, "/l/x");
    EXPECT_EQ(read.Ok, c.Ok) << c.Bytes.substr(0, 40);
    // An error message is given exactly when reading fails.
    EXPECT_EQ(read.Error.empty(), c.Ok) << c.Bytes.substr(0, 40);
    // Failed reads and the NUL-filled M3U must give no entries.
    if (!c.Ok || c.Format == TPlayListFormat::M3u) {
      EXPECT_TRUE(read.Entries.empty());
    }
  }
  // A file that does not exist is a failed read, not an exception.
  EXPECT_FALSE(ReadPlayList("/nonexistent/list.m3u").Ok);
}

// Only the extension counts, in any case, and ".m3u8" counts as M3U. A ".cue" in a folder name
// does not make a cue sheet.
TEST(PlayListFormat, ByExtensionOnly) {
  EXPECT_EQ(PlayListFormatOf("/a/B.M3U8"), TPlayListFormat::M3u);
  EXPECT_EQ(PlayListFormatOf("x.Pls"), TPlayListFormat::Pls);
  EXPECT_EQ(PlayListFormatOf("x.xspf"), TPlayListFormat::Xspf);
  EXPECT_EQ(PlayListFormatOf("x.cue"), TPlayListFormat::Cue);
  EXPECT_EQ(PlayListFormatOf("x.pl"), TPlayListFormat::Unknown);
  EXPECT_EQ(PlayListFormatOf("my.cue/song.mp3"), TPlayListFormat::Unknown);
}

}  // namespace
