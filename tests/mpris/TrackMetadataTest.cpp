// What the desktop is told about a song: the tag's texts, and its picture in a file of its own.
#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QUrl>

#include "app/mpris/TrackMetadata.h"
#include "platform/fs/PrivateFolder.h"
#include "tests/app/TagFixtures.h"

namespace {

// A tagged song whose picture is a JPEG signature followed by Marker.
std::filesystem::path SongWithPicture(const std::string& Name, const std::string& Marker) {
  const std::filesystem::path Song = CopyToScratch(UntaggedMp3(), Name);
  // The album is added on top of the tag that WriteFullTag writes.
  WriteFullTag(Song, TagLib::ID3v2::v3);
  TagLib::MPEG::File File(Song.c_str(), false);
  TagLib::ID3v2::Tag* Tag = File.ID3v2Tag(true);
  Tag->setAlbum("An Album");
  // Every attached picture frame in the tag gets the new bytes, so whichever picture is read holds
  // the marker.
  for (TagLib::ID3v2::Frame* Frame : Tag->frameList("APIC")) {
    const std::string Bytes = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + Marker;
    static_cast<TagLib::ID3v2::AttachedPictureFrame*>(Frame)->setPicture(TagLib::ByteVector(Bytes.data(), Bytes.size()));
  }
  // StripOthers keeps only the ID3v2 tag in the saved file.
  EXPECT_TRUE(File.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3));
  return Song;
}

std::string LocalFileOf(const QVariant& Url) { return QUrl(Url.toString()).toLocalFile().toStdString(); }

}  // namespace

TEST(TrackMetadataTest, TagTextsAndAPictureFileThatFollowsTheSong) {
  if (UntaggedMp3().empty()) GTEST_SKIP() << "sox or lame is missing";
  const std::filesystem::path First = SongWithPicture("first.mp3", "first picture");
  const std::filesystem::path Second = SongWithPicture("second.mp3", "second picture");
  // The folder outlives the metadata object in the block below and is removed only at the end.
  const std::string Folder = MakePrivateFolder("tarq-art-test");
  std::string FirstArt;
  {
    TTrackMetadata Metadata(Folder);
    const TLoadedTrack One{"item_1", First.string(), "first.mp3", 1000, true};
    const QVariantMap Map = Metadata.For(One);
    EXPECT_EQ(Map.value("mpris:trackid").value<QDBusObjectPath>().path(), "/org/tarq/Player/Track/item_1");
    // A length of 1000 ms is told as 1000000 microseconds.
    EXPECT_EQ(Map.value("mpris:length").toLongLong(), 1000000);
    EXPECT_EQ(Map.value("xesam:title").toString(), QString::fromUtf8("Título"));
    EXPECT_EQ(Map.value("xesam:artist").toStringList(), QStringList{"Somebody"});
    EXPECT_EQ(Map.value("xesam:album").toString(), "An Album");
    EXPECT_EQ(LocalFileOf(Map.value("xesam:url")), First.string());
    FirstArt = LocalFileOf(Map.value("mpris:artUrl"));
    // The picture is written as its own file inside the given folder, so that it can be offered as
    // a local URL.
    EXPECT_TRUE(FirstArt.starts_with(Folder + "/")) << FirstArt;
    EXPECT_TRUE(FileBytes(FirstArt).ends_with("first picture"));

    const QVariantMap Next = Metadata.For({"item_2", Second.string(), "second.mp3", 1000, true});
    const std::string SecondArt = LocalFileOf(Next.value("mpris:artUrl"));
    EXPECT_NE(SecondArt, FirstArt) << "a new picture gets a new name, or the desktop keeps the old one";
    EXPECT_TRUE(FileBytes(SecondArt).ends_with("second picture"));
    EXPECT_FALSE(std::filesystem::exists(FirstArt)) << "the picture of a song no longer loaded is removed";

    // Nothing loaded: only the "no track" id.
    const QVariantMap None = Metadata.For({});
    EXPECT_EQ(None.keys(), QStringList{"mpris:trackid"});
    EXPECT_EQ(None.value("mpris:trackid").value<QDBusObjectPath>().path(), "/org/mpris/MediaPlayer2/TrackList/NoTrack");
    // FirstArt now holds the last picture written, so that its removal can be checked once
    // Metadata goes out of scope.
    FirstArt = SecondArt;
  }
  EXPECT_FALSE(std::filesystem::exists(FirstArt)) << "nothing is left behind";
  RemovePrivateFolder(Folder);
}

TEST(TrackMetadataTest, UnreadableOrOddlyNamedSongsStillGetATitleAndAValidId) {
  // No folder is given and the file does not exist, so neither a tag nor a picture can be read.
  TTrackMetadata Metadata("");
  // The id holds a space, '#', '/' and an accented letter. The resulting path must still begin
  // with item_1, and the loop below accepts only letters, digits, '_' and '/' after the leading
  // slash.
  const QVariantMap Map = Metadata.For({"item_1 #/é", "/no/such/song.mp3", "song.mp3", 0, true});
  EXPECT_EQ(Map.value("xesam:title").toString(), "song.mp3");
  // A length of 0 counts as not known.
  EXPECT_FALSE(Map.contains("mpris:length")) << "a length not known is not told";
  EXPECT_FALSE(Map.contains("xesam:url")) << "no such file";
  const QString Path = Map.value("mpris:trackid").value<QDBusObjectPath>().path();
  EXPECT_TRUE(QDBusObjectPath(Path).path() == Path && !Path.isEmpty()) << Path.toStdString();
  EXPECT_TRUE(Path.startsWith("/org/tarq/Player/Track/item_1")) << Path.toStdString();
  for (const QChar C : Path.mid(1)) EXPECT_TRUE(C.isLetterOrNumber() || C == '_' || C == '/') << Path.toStdString();
}
