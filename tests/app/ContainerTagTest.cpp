// Tags of FLAC, Ogg, MP4, APE, WavPack, WMA and AIFF files: what real files hold, and writes
// that change the tag and never a decoded sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "TagFixtures.h"
#include "app/tags/ContainerTags.h"
#include "app/tags/SongTag.h"

namespace fs = std::filesystem;

namespace {

fs::path Data(const std::string& Relative) { return fs::path(TARQ_TESTDATA_DIR) / Relative; }

#define SKIP_WITHOUT(Path) \
  if (!fs::exists(Path)) GTEST_SKIP() << "no test data at " << (Path)

// The whole output of a command, or nothing when it fails.
std::optional<std::string> Output(const std::string& Command) {
  FILE* pipe = ::popen((Command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  return ::pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

std::string Quoted(const fs::path& Path) { return "'" + Path.string() + "'"; }

// beets keeps one tag set in every format.
TEST(ContainerTags, OneTagSetReadsAlikeInEveryFormat) {
  SKIP_WITHOUT(Data("beets"));
  for (const char* name : {"full.ogg", "full.opus", "full.m4a", "full.ape", "full.wv", "full.wma"}) {
    SCOPED_TRACE(name);
    const TSongTagResult read = ReadSongTag(Data(std::string("beets/") + name));
    ASSERT_TRUE(read.Ok) << read.Error;
    EXPECT_EQ(read.Tag.Title.value_or("?"), "full");
    EXPECT_EQ(read.Tag.ArtistName, "the artist");
    EXPECT_EQ(read.Tag.Album, "the album");
    EXPECT_EQ(read.Tag.Year, 2001);
    EXPECT_EQ(read.Tag.Genre, "the genre");
    EXPECT_EQ(read.Tag.Comment.value_or("?"), "the comments");
    EXPECT_EQ(read.Tag.Lyrics.value_or("?"), "the lyrics");
    EXPECT_EQ(read.Tag.Ratings, (TRatings{NoRating, NoRating, NoRating, NoRating}));
  }
}

TEST(ContainerTags, PicturesOfEveryKind) {
  SKIP_WITHOUT(Data("tinytag"));
  const fs::path flac = Data("flac-test-files/subset/56 - JPG PICTURE.flac");
  struct TCase {
    fs::path File;
    std::string Magic;
  } cases[] = {
      {Data("tinytag/ogg_with_image.ogg"), "\xFF\xD8"},
      {Data("tinytag/mpeg4_with_image.m4a"), "\xFF\xD8"},
      {Data("tinytag/aiff_with_image.aiff"), ""},
      {flac, "\xFF\xD8"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File.string());
    if (!fs::exists(c.File)) continue;
    const TSongTagResult read = ReadSongTag(c.File);
    ASSERT_TRUE(read.Ok);
    ASSERT_TRUE(read.Tag.HasPicture);
    EXPECT_GT(read.Tag.PictureData.size(), 100u);
    if (!c.Magic.empty()) {
      EXPECT_EQ(read.Tag.PictureData.substr(0, c.Magic.size()), c.Magic);
    }
  }
  // The FLAC picture byte for byte as metaflac exports it.
  if (!fs::exists(flac)) return;
  const std::optional<std::string> exported = Output("metaflac --export-picture-to=- " + Quoted(flac));
  if (!exported) GTEST_SKIP() << "metaflac is needed for the exact comparison";
  EXPECT_EQ(ReadSongTag(flac).Tag.PictureData, *exported);
}

struct TDecoder {
  const char* File;
  const char* Command;  // decodes the file named by {} to standard output; empty: none in Debian
};

// The decoded samples through the format's own reference decoder, or the audio data read from
// the container's structure where Debian has no decoder.
std::optional<std::string> Decoded(const TDecoder& Decoder, const fs::path& File) {
  const std::string command = Decoder.Command;
  if (!command.empty()) {
    const size_t at = command.find("{}");
    return Output(command.substr(0, at) + Quoted(File) + command.substr(at + 2));
  }
  const std::string bytes = FileBytes(File);
  const std::string extension = File.extension().string();
  // Monkey's Audio: everything before the APE tag; WMA: from the ASF data object on.
  if (extension == ".ape") return bytes.substr(0, bytes.find("APETAGEX"));
  const size_t data = bytes.find(std::string("\x36\x26\xB2\x75\x8E\x66\xCF\x11", 8));
  return data == std::string::npos ? std::nullopt : std::optional<std::string>(bytes.substr(data));
}

TEST(ContainerTags, WritesTitleArtistAndRatingsAndNoSample) {
  SKIP_WITHOUT(Data("beets"));
  const TDecoder decoders[] = {
      {"beets/whitenoise.flac", "flac -s -d -c --force-raw-format --endian=little --sign=signed {}"},
      {"beets/full.ogg", "oggdec -Q -R -o - {}"},
      {"beets/full.opus", "opusdec --quiet --rate 48000 {} -"},
      {"beets/full.wv", "wvunpack -q -r -o - {}"},
      {"beets/full.m4a", "faad -q -w -f 2 {}"},
      {"tinytag/aiff_with_image.aiff", "sox {} -t raw -"},
      {"beets/full.ape", ""},
      {"beets/full.wma", ""},
  };
  const TRatings ratings{3, 2, 7, 0};
  for (const TDecoder& decoder : decoders) {
    SCOPED_TRACE(decoder.File);
    if (!fs::exists(Data(decoder.File))) continue;
    const std::string tool = std::string(decoder.Command).substr(0, std::string(decoder.Command).find(' '));
    if (!tool.empty() && std::system(("command -v " + tool + " >/dev/null").c_str()) != 0) {
      ADD_FAILURE() << tool << " is missing: scripts/install-deps installs it";
      continue;
    }
    const fs::path copy = CopyToScratch(Data(decoder.File), "w-" + fs::path(decoder.File).filename().string());
    const TSongTag before = ReadSongTag(copy).Tag;
    const std::optional<std::string> samples = Decoded(decoder, copy);
    ASSERT_TRUE(samples && !samples->empty()) << "the reference decoder failed on the original";

    TSongFields fields;
    fields.Title = "Neuer Titel \xE2\x80\x93 1";
    fields.Artist = "K\xC3\xBCnstler";
    fields.Ratings = ratings;
    ASSERT_EQ(SaveSongFields(copy, fields), "");

    const TSongTag after = ReadSongTag(copy).Tag;
    EXPECT_EQ(after.Title.value_or(""), *fields.Title);
    EXPECT_EQ(after.ArtistName, *fields.Artist);
    EXPECT_EQ(after.Ratings, ratings);
    EXPECT_EQ(after.Album, before.Album);
    EXPECT_EQ(after.Lyrics, before.Lyrics);
    EXPECT_EQ(after.PictureData, before.PictureData);
    EXPECT_EQ(Decoded(decoder, copy), samples) << "a decoded sample changed";

    // A second save replaces the ratings rather than adding to them.
    ASSERT_EQ(SaveSongRatings(copy, {5, NoRating, 0, 1}), "");
    EXPECT_EQ(ReadSongTag(copy).Tag.Ratings, (TRatings{5, NoRating, 0, 1}));
    EXPECT_EQ(Decoded(decoder, copy), samples);
  }
  for (const fs::path& leftover : fs::directory_iterator(ScratchFolder()))
    EXPECT_EQ(leftover.filename().string().find(".XXXXXX"), std::string::npos);
}

// Cut-off and damaged files of every format: read without a crash, and a save either works or
// leaves the file exactly as it was.
TEST(ContainerTags, DamagedFilesAreReadSafelyAndNeverHalfWritten) {
  SKIP_WITHOUT(Data("beets"));
  for (const char* name : {"beets/full.ogg", "beets/full.m4a", "beets/full.ape", "beets/full.wv", "beets/full.wma",
                           "beets/whitenoise.flac", "tinytag/aiff_with_image.aiff"}) {
    SCOPED_TRACE(name);
    const std::string bytes = FileBytes(Data(name));
    for (size_t cut : {size_t{5}, size_t{9}, size_t{12}, size_t{64}, size_t{200}, bytes.size() / 3, bytes.size() - 7}) {
      (void)ParseContainerTag(std::string_view(bytes).substr(0, cut));
      std::string flipped = bytes;
      for (size_t i = 8; i < std::min(flipped.size(), size_t{4096}); i += 97) flipped[i] = static_cast<char>(~flipped[i]);
      (void)ParseContainerTag(flipped);
    }
    // A damaged Ogg file's pages are checked before TagLib rewrites them.
    if (fs::path(name).extension() == ".ogg") {
      std::string damaged = bytes;
      damaged[bytes.size() / 2] = static_cast<char>(~damaged[bytes.size() / 2]);
      EXPECT_NE(RenderContainerFields(damaged, {"Title", std::nullopt, std::nullopt}).Error.find("damaged"), std::string::npos);
      EXPECT_TRUE(RenderContainerFields(bytes, {"Title", std::nullopt, std::nullopt}).Ok);
    }
    const fs::path cut = ScratchFolder() / ("cut-" + fs::path(name).filename().string());
    { std::ofstream(cut, std::ios::binary) << bytes.substr(0, 100); }
    const std::string message = SaveSongRatings(cut, {1, 1, 1, 1});
    if (!message.empty()) {
      EXPECT_EQ(FileBytes(cut), bytes.substr(0, 100));
    }
  }
}

// An MP4 file whose atoms place a chunk table far past its end: TagLib would patch the table
// there, growing the copy by hundreds of megabytes (found by the container tag fuzzer).
TEST(ContainerTags, AWriteThatWouldStartPastTheEndIsRefused) {
  const std::string bytes = FileBytes(fs::path(TARQ_SOURCE_DIR) / "tests/fuzz/regressions/container_tag/mp4-chunk-offset-past-end");
  ASSERT_FALSE(bytes.empty());
  const TContainerRender render = RenderContainerFields(bytes, {"Title", std::nullopt, std::nullopt});
  EXPECT_FALSE(render.Ok);
  EXPECT_NE(render.Error.find("damaged"), std::string::npos) << render.Error;
  EXPECT_TRUE(render.Bytes.empty());
}

// Every file of the shared test data in the newer formats, fuzzer finds and empty files among
// them: read without a crash, and an unreadable one says why.
TEST(ContainerTags, EveryTestFileOfTheNewerFormatsCanBeRead) {
  SKIP_WITHOUT(Data(""));
  const std::set<std::string> extensions = {".flac", ".ogg", ".oga", ".opus", ".spx", ".m4a", ".m4b", ".mp4", ".aac",
                                            ".aif",  ".aiff", ".aifc", ".wv",  ".ape", ".wma", ".asf"};
  int read = 0;
  for (const auto& entry : fs::recursive_directory_iterator(Data(""))) {
    if (!extensions.count(entry.path().extension().string())) continue;
    SCOPED_TRACE(entry.path().string());
    const TSongTagResult result = ReadSongTag(entry.path());
    EXPECT_TRUE(result.Ok || !result.Error.empty());
    ++read;
  }
  EXPECT_GT(read, 50);
}

TEST(ContainerTags, ACueTrackShowsItsSheetsTitleAndRefusesToSave) {
  SKIP_WITHOUT(Data("beets"));
  const fs::path audio = CopyToScratch(Data("beets/full.ogg"), "cue-audio.ogg");
  const fs::path cue = ScratchFolder() / "cue.cue";
  std::ofstream(cue) << "PERFORMER \"Disc\"\nFILE \"cue-audio.ogg\" WAVE\n TRACK 01 AUDIO\n  TITLE \"First\"\n"
                        "  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 01 00:00:30\n";
  const TSongTagResult first = ReadSongTag(cue.string() + "#1");
  ASSERT_TRUE(first.Ok) << first.Error;
  EXPECT_EQ(first.Tag.Title.value_or(""), "First");
  EXPECT_EQ(first.Tag.ArtistName, "Disc");
  EXPECT_EQ(first.Tag.Album, "the album");
  EXPECT_EQ(ReadSongTag(cue.string() + "#2").Tag.Title.value_or(""), "full");
  EXPECT_FALSE(ReadSongTag(cue.string() + "#3").Ok);
  const std::string original = FileBytes(audio);
  EXPECT_NE(SaveSongRatings(cue.string() + "#1", {1, 1, 1, 1}), "");
  EXPECT_EQ(FileBytes(audio), original);
}

}  // namespace

namespace {

std::vector<std::string> Columns(const std::string& Line) {
  std::vector<std::string> columns;
  size_t start = 0;
  for (;;) {
    const size_t tab = Line.find('\t', start);
    columns.push_back(Line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return columns;
    start = tab + 1;
  }
}

// What tinytag's own tests expect of its MPEG files, against what the player reads. Where the
// two readers differ by design the file is named here with the reason.
TEST(SongTag, TinytagExpectationsForMpegFiles) {
  const fs::path table = Data("tinytag/EXPECTED_from_tinytag_tests.tsv");
  SKIP_WITHOUT(table);
  const std::map<std::string, std::set<std::string>> differ = {
      // GBK bytes in a Latin-1 frame: tinytag shows them as Latin-1 mojibake, as does no
      // player on purpose; the player takes non-UTF-8 text as Windows-1252.
      {"chinese_id3.mp3", {"title", "artist", "album", "genre"}},
      // The title frame holds an invalid UTF-8 byte; readers replace it differently.
      {"utf-8-id3v2-invalid-string.mp3", {"title"}},
      // Genre 40 has two spellings: "AlternRock" in the first ID3v1 list, "Alternative Rock"
      // in TagLib's.
      {"id3v24-long-title.mp3", {"genre"}},
  };
  std::istringstream lines(FileBytes(table));
  std::string line;
  int compared = 0;
  while (std::getline(lines, line)) {
    const std::vector<std::string> c = Columns(line);
    if (c.size() < 12 || c[0].rfind("#", 0) == 0 || c[0] == "file") continue;
    const std::string extension = fs::path(c[0]).extension().string();
    if (extension != ".mp3" && extension != ".mp2") continue;
    // The table also names files the corpus did not take over.
    if ((c[6].empty() && c[7].empty() && c[8].empty()) || !fs::exists(Data("tinytag/" + c[0]))) continue;
    SCOPED_TRACE(c[0]);
    const TSongTagResult read = ReadSongTag(Data("tinytag/" + c[0]));
    ASSERT_TRUE(read.Ok) << read.Error;
    const auto Compared = [&](const char* Field) { return !differ.count(c[0]) || !differ.at(c[0]).count(Field); };
    if (Compared("title")) {
      EXPECT_EQ(read.Tag.Title.value_or(""), c[6]);
    }
    if (Compared("artist")) {
      EXPECT_EQ(read.Tag.ArtistName, c[7]);
    }
    if (Compared("album")) {
      EXPECT_EQ(read.Tag.Album, c[8]);
    }
    if (Compared("genre")) {
      EXPECT_EQ(read.Tag.Genre, c[10]);
    }
    EXPECT_EQ(read.Tag.Year, c[11].empty() ? 0 : std::stoi(c[11]));
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

}  // namespace
