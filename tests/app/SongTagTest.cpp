#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>

#include "app/tags/SongTag.h"
#include "tests/app/TagFixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr TRatings Slow{3, NoRating, NoRating, NoRating};

std::filesystem::path NeedUntaggedMp3() {
  const fs::path mp3 = UntaggedMp3();
  if (mp3.empty()) ADD_FAILURE() << "lame and sox are needed to make the MP3 fixture";
  return mp3;
}

// Rating frames are replaced on purpose; day and time frames of old tags are folded into the
// recording time when a tag is written as version 4.
std::multiset<std::string> WithoutRatings(std::multiset<std::string> Frames) {
  for (auto it = Frames.begin(); it != Frames.end();) {
    bool rating = it->rfind("TDAT ", 0) == 0 || it->rfind("TIME ", 0) == 0;
    for (const TRatingKind& kind : RatingKinds())
      rating = rating || it->rfind(std::string("TXXX [") + kind.Description + "]", 0) == 0;
    it = rating ? Frames.erase(it) : std::next(it);
  }
  return Frames;
}

size_t CountStarting(const std::multiset<std::string>& Frames, const std::string& Prefix) {
  size_t count = 0;
  for (const std::string& frame : Frames) count += frame.rfind(Prefix, 0) == 0;
  return count;
}

TEST(SongTag, SlowOnAnUntaggedFileIsWrittenAsVersion3AndReadBack) {
  const fs::path source = NeedUntaggedMp3();
  if (source.empty()) return;
  const fs::path file = CopyToScratch(source, "slow.mp3");
  const std::string audio = FileBytes(file);

  const TSongTagResult before = ReadSongTag(file);
  ASSERT_TRUE(before.Ok) << before.Error;
  EXPECT_FALSE(before.Tag.Title.has_value());
  EXPECT_EQ(before.Tag.Ratings, (TRatings{NoRating, NoRating, NoRating, NoRating}));

  ASSERT_EQ(SaveSongRatings(file, Slow), "");
  const std::string bytes = FileBytes(file);
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ(bytes.substr(0, 5), std::string("ID3\x03\x00", 5));
  EXPECT_EQ(bytes.substr(AudioStart(bytes)), audio);
  const auto frames = FramesSeenByTagLib(file);
  EXPECT_EQ(frames.count("TXXX [Tempo] 3"), 1u) << ::testing::PrintToString(frames);
  EXPECT_EQ(frames.count("TXXX [Mood] -1"), 1u);
  EXPECT_EQ(ReadSongTag(file).Tag.Ratings, Slow);

  // A second save with other values still leaves one frame per description.
  ASSERT_EQ(SaveSongRatings(file, TRatings{0, 2, 7, 5}), "");
  const auto again = FramesSeenByTagLib(file);
  for (const TRatingKind& kind : RatingKinds())
    EXPECT_EQ(CountStarting(again, std::string("TXXX [") + kind.Description + "]"), 1u) << kind.Description;
  EXPECT_EQ(ReadSongTag(file).Tag.Ratings, (TRatings{0, 2, 7, 5}));
  EXPECT_EQ(FileBytes(file).substr(AudioStart(FileBytes(file))), audio);

  // A long recording is read from its two ends only; an ID3v1 title fills in for the missing one.
  std::string v1 = "TAG" + std::string("Long one") + std::string(125 - 8, '\0');
  std::string longFile = FileBytes(file);
  while (longFile.size() < (3u << 20)) longFile += audio;
  std::ofstream(ScratchFolder() / "long.mp3", std::ios::binary) << longFile + v1;
  const TSongTagResult longRead = ReadSongTag(ScratchFolder() / "long.mp3");
  ASSERT_TRUE(longRead.Ok);
  EXPECT_EQ(longRead.Tag.Ratings, (TRatings{0, 2, 7, 5}));
  EXPECT_EQ(longRead.Tag.Title, "Long one");
}

TEST(SongTag, ReadsEverythingThePlayerShowsFromVersion3And4Tags) {
  const fs::path source = NeedUntaggedMp3();
  if (source.empty()) return;
  for (auto version : {TagLib::ID3v2::v3, TagLib::ID3v2::v4}) {
    SCOPED_TRACE(version == TagLib::ID3v2::v3 ? "version 3" : "version 4");
    const fs::path file = CopyToScratch(source, "full.mp3");
    WriteFullTag(file, version);
    const TSongTagResult read = ReadSongTag(file);
    ASSERT_TRUE(read.Ok);
    const TSongTag& tag = read.Tag;
    EXPECT_EQ(tag.Title, "Título");
    EXPECT_EQ(tag.Comment, "Ünïcode comment");
    EXPECT_EQ(tag.Lyrics, "la la la");
    EXPECT_TRUE(tag.HasPicture);
    EXPECT_EQ(tag.PictureData, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00rest", 15));
    EXPECT_EQ(tag.PictureMime, "image/jpeg");
    EXPECT_EQ(tag.PictureType, 3);
    EXPECT_EQ(tag.ArtistName, "Somebody");
    EXPECT_EQ(tag.ArtistEmail, "me@example.org");
    EXPECT_EQ(tag.ArtistURL, "http://artist.example");
    EXPECT_EQ(tag.ArtistBuyURL, "shop.example/cd");
    // "2" selects the third mood; text that is not a number reads as the first item.
    EXPECT_EQ(tag.Ratings, (TRatings{NoRating, 2, NoRating, 0}));
  }
}

TEST(SongTag, UnwritableFilesAreReportedAndLeftAlone) {
  const fs::path source = NeedUntaggedMp3();
  if (source.empty()) return;
  const fs::path locked = CopyToScratch(source, "locked.mp3");
  const std::string original = FileBytes(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string readOnly = SaveSongRatings(locked, Slow);
  EXPECT_NE(readOnly.find("read-only"), std::string::npos) << readOnly;
  EXPECT_EQ(FileBytes(locked), original);

  const fs::path gone = ScratchFolder() / "gone.mp3";
  const std::string vanished = SaveSongRatings(gone, Slow);
  EXPECT_NE(vanished.find("does not exist"), std::string::npos) << vanished;
  EXPECT_FALSE(fs::exists(gone));
  const TSongTagResult read = ReadSongTag(gone);
  EXPECT_FALSE(read.Ok);
  EXPECT_FALSE(read.Error.empty());

  // A tag in front of a wave file would break it.
  const fs::path wave = CopyToScratch(ScratchFolder() / "sine.wav", "sine-copy.wav");
  const std::string waveBytes = FileBytes(wave);
  EXPECT_NE(SaveSongRatings(wave, Slow).find("not an MPEG audio file"), std::string::npos);
  EXPECT_EQ(FileBytes(wave), waveBytes);

  const fs::path playing = CopyToScratch(source, "playing.mp3");
  SetPlayingFileQuery([&](const std::string& Name) { return Name == playing.string(); });
  EXPECT_NE(SaveSongRatings(playing, Slow), "");
  EXPECT_EQ(FileBytes(playing), original);
  SetPlayingFileQuery(nullptr);
  EXPECT_EQ(SaveSongRatings(playing, Slow), "");

  for (const fs::path& leftover : fs::directory_iterator(ScratchFolder()))
    EXPECT_EQ(leftover.string().find(".mp3."), std::string::npos) << "temporary file left: " << leftover;
}

// Files from other projects' tag tests: every version, pictures, padding, unsynchronisation,
// compressed and odd frames. A save keeps every frame and the bytes after the tag, or refuses
// and leaves the file as it was.
TEST(SongTag, RealWorldTagsKeepEveryFrameAndTheAudio) {
  const fs::path data = TARQ_TESTDATA_DIR;
  if (!fs::is_directory(data)) GTEST_SKIP() << "no test data at " << data;
  const char* files[] = {
      "tinytag/id3v22_with_image_stray_null.mp3", "tinytag/id3v22.TCO.genre.mp3",
      "tinytag/id3_frames.mp3", "tinytag/UTF16.mp3", "tinytag/id3v1-latin1.mp3",
      "tinytag/id3v1_does_not_overwrite_id3v2.mp3", "tinytag/id3v24-long-title.mp3",
      "tinytag/multiple_images.mp3", "tinytag/image-text-encoding.mp3", "tinytag/duplicate_fields.mp3",
      "tinytag/empty_frame.mp3", "tinytag/id3_xxx_lang.mp3", "tinytag/title_after_image.mp3",
      "tinytag/synced_lyrics_milliseconds.mp3", "tinytag/utf-8-id3v2.mp3",
      "mutagen/bad-POPM-frame.mp3", "mutagen/bad-TYER-frame.mp3", "mutagen/audacious-trailing-id32-apev2.mp3",
      "taglib/compressed_id3_frame.mp3", "taglib/duplicate_id3v2.mp3", "taglib/extended-header.mp3",
      "taglib/rare_frames.mp3", "taglib/itunes10.mp3", "taglib/toc_many_children.mp3", "taglib/w000.mp3",
      "taglib/invalid-frames1.mp3", "taglib/invalid-frames2.mp3", "taglib/invalid-frames3.mp3",
      "taglib/garbage.mp3", "taglib/ape-id3v2.mp3",
      "mp3agic/v1andv23tagswithalbumimage.mp3", "mp3agic/v1andv23tagswithalbumimage-utf16le.mp3",
      "mp3agic/v23tagwithchapters.mp3", "mp3agic/v23unicodetags.mp3", "mp3agic/v24tagswithalbumimage.mp3",
      "mp3agic/obsolete.mp3",
      "music-metadata/id3v2.2.mp3", "music-metadata/id3v2.4.mp3", "music-metadata/id3v2-xheader.mp3",
      "music-metadata/issue_66.mp3", "music-metadata/bug-utf16bom-encoding.mp3",
      "taglib/compressed_id3_frame_invalid.mp3", "tinytag/cbr.mp3", "tinytag/utf16_no_bom.mp3",
      "tinytag/utf-8-id3v2-invalid-string.mp3", "taglib/broken-tenc.id3", "mutagen/id3v24_extended_header.id3",
  };
  int saved = 0;
  for (const char* name : files) {
    SCOPED_TRACE(name);
    if (!fs::exists(data / name)) {
      ADD_FAILURE() << "missing test file";
      continue;
    }
    const fs::path file = CopyToScratch(data / name, "real.mp3");
    const std::string original = FileBytes(file);
    const auto framesBefore = WithoutRatings(FramesSeenByTagLib(file));
    ASSERT_TRUE(ReadSongTag(file).Ok);

    const std::string message = SaveSongRatings(file, TRatings{1, 2, 3, 4});
    const std::string after = FileBytes(file);
    if (!message.empty()) {
      std::cout << "[ refused  ] " << name << ": " << message << "\n";
      EXPECT_EQ(after, original);
      continue;
    }
    ++saved;
    // Old tags with pictures are written in version 3, as id3lib writes them, not handed on.
    for (const char* old : {"mp3agic/obsolete.mp3", "music-metadata/id3v2.2.mp3", "tinytag/id3v22_with_image_stray_null.mp3"})
      if (std::string(name) == old) EXPECT_EQ(after[3], 3);
    EXPECT_EQ(after.substr(AudioStart(after)), original.substr(AudioStart(original))) << "audio bytes changed";
    const auto framesAfter = FramesSeenByTagLib(file);
    for (const std::string& frame : framesBefore)
      EXPECT_GE(framesAfter.count(frame), framesBefore.count(frame)) << "lost: " << frame.substr(0, 80);
    EXPECT_EQ(ReadSongTag(file).Tag.Ratings, (TRatings{1, 2, 3, 4}));
  }
  EXPECT_GE(saved, 30);
}

// Titles and artists as another project's tests assert them, across every tag version and
// text encoding.
TEST(SongTag, RealWorldTitlesAndArtists) {
  const fs::path data = TARQ_TESTDATA_DIR;
  if (!fs::is_directory(data)) GTEST_SKIP() << "no test data at " << data;
  struct TCase {
    const char* File;
    const char* Title;
    const char* Artist;
  } cases[] = {
      {"tinytag/id3v1-latin1.mp3", "Play Dead", "Björk"},  // version 1 only
      {"tinytag/mpeg1_id3v1.mp3", "some title", ""},
      {"tinytag/id3v22.TCO.genre.mp3", "Applause", "Lady GaGa"},
      {"tinytag/id3_comment_utf_16_with_bom.mp3", "1 Ghosts I", "Nine Inch Nails"},
      {"tinytag/utf16be.mp3", "52-girls", "The B52s"},
      {"tinytag/UTF16.mp3", "Lemonworld", "The National"},
      {"tinytag/id3v24-long-title.mp3", "Out of the Woodwork", "Courtney Barnett"},
      {"tinytag/id3v24_genre_null_byte.mp3", "星のない世界", "aiko"},
      {"tinytag/utf-8-id3v2.mp3", "Gran día", "Paso a paso"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const TSongTagResult read = ReadSongTag(data / c.File);
    ASSERT_TRUE(read.Ok);
    EXPECT_EQ(read.Tag.Title.value_or("(none)"), c.Title);
    EXPECT_EQ(read.Tag.ArtistName, c.Artist);
  }
}

// id3lib takes the decompressed size a compressed frame declares on trust and allocates it (up
// to 4 GB) before reading anything. Each tag here hides such a frame where only a walk as lenient
// as id3lib's finds it; the frame's "decompressed size" is the 0xFEEEDDCC after its header.
std::string Frame(const std::string& Id, const std::string& Data, char FormatFlags = 0) {
  const uint32_t size = static_cast<uint32_t>(Data.size());
  return Id + std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size), 0, FormatFlags} + Data;
}

std::string Id3v23(char Flags, const std::string& Body) {
  const size_t size = Body.size();
  return std::string("ID3\x03\x00", 5) + Flags +
         std::string{char(size >> 21 & 0x7F), char(size >> 14 & 0x7F), char(size >> 7 & 0x7F), char(size & 0x7F)} + Body;
}

const std::string Kept = Frame("TIT2", std::string("\0Kept", 5));
const std::string Padding(64, '\0');

// The address space of this process now, for a limit a little above it.
rlim_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// The sanitizers reserve terabytes of address space at start, so no limit can be set under them;
// the sanitizer job caps each allocation instead (max_allocation_size_mb in scripts/test-hardening).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool CanLimitAddressSpace = false;
#else
constexpr bool CanLimitAddressSpace = true;
#endif

// Ends the process: status 0 when the file was read and the save returned, whatever it said.
[[noreturn]] void ReadAndSaveWithLittleAddressSpace(const fs::path& File) {
  const rlimit limit{AddressSpaceInUse() + (rlim_t(1) << 30), RLIM_INFINITY};
  if (CanLimitAddressSpace) ::setrlimit(RLIMIT_AS, &limit);
  const bool read = ReadSongTag(File).Ok;
  SaveSongRatings(File, Slow);
  ::_exit(read ? 0 : 1);  // not exit: the static scratch folder would go with the child
}

TEST(SongTag, CompressedFramesOnlyALenientWalkFindsNeverReachId3lib) {
  const fs::path source = NeedUntaggedMp3();
  if (source.empty()) return;
  const std::string audio = FileBytes(source);
  const std::string bomb = Frame("COMM", "", '\x80') + "\xFE\xEE\xDD\xCC";
  struct TCase {
    const char* Name;
    std::string Tag;
    bool TitleIntact;  // the damage leaves the title frame as it was written
  } cases[] = {
      {"after an empty frame", Id3v23(0, Kept + Frame("TALB", "", 0) + bomb + Padding), true},
      {"an empty compressed frame", Id3v23(0, Kept + bomb + Padding), true},
      {"after an odd identifier", Id3v23(0, Kept + Frame("t!t2", "abc") + bomb + Padding), true},
      {"behind an extended header that misstates its size",
       Id3v23(0x40, std::string("\0\0\0\x02\0\0\0\0\0\0", 10) + Kept + bomb + Padding), false},
      // Undoing it pulls a byte of the next header into the title; read one byte late, that
      // header's flags are the 0xFE of the size, compression bit set.
      {"shifted by the tag's unsynchronisation",
       Id3v23(char(0x80), Frame("TIT2", std::string("\0K\xFF\0pt", 6)) + bomb + Padding), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = ScratchFolder() / "hidden-compressed.mp3";
    const fs::path childsCopy = ScratchFolder() / "hidden-compressed-child.mp3";
    for (const fs::path& path : {file, childsCopy}) std::ofstream(path, std::ios::binary | std::ios::trunc) << c.Tag + audio;
    const std::string original = FileBytes(file);
    // In a child, where id3lib's allocation fails loudly.
    EXPECT_EXIT(ReadAndSaveWithLittleAddressSpace(childsCopy), ::testing::ExitedWithCode(0), "");
    const TSongTagResult read = ReadSongTag(file);
    ASSERT_TRUE(read.Ok) << read.Error;
    if (c.TitleIntact) EXPECT_EQ(read.Tag.Title, "Kept");
    const std::string message = SaveSongRatings(file, Slow);
    if (!message.empty()) EXPECT_EQ(FileBytes(file), original) << message;
    else EXPECT_EQ(ReadSongTag(file).Tag.Ratings, Slow);
  }
}

// Reading must survive whatever the test data holds: damaged sizes, hostile frames, no audio.
TEST(SongTag, EveryTestFileCanBeRead) {
  const fs::path data = TARQ_TESTDATA_DIR;
  if (!fs::is_directory(data)) GTEST_SKIP() << "no test data at " << data;
  int read = 0;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".mp3" && extension != ".mp2" && extension != ".id3" && extension != ".wav") continue;
    SCOPED_TRACE(entry.path().string());
    EXPECT_TRUE(ReadSongTag(entry.path()).Ok);
    ++read;
  }
  EXPECT_GT(read, 100);
}

}  // namespace
