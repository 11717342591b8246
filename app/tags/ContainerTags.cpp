/*
 * Reads song tags from tagged containers through TagLib and renders a rewritten copy of a file's
 * bytes with a new title, artist or ratings. The kind is sniffed from the first bytes, then the
 * matching TagLib file class opens the stream, and StoreOf picks the one tag per format that holds
 * the player's own fields. Writes go to an in-memory copy wrapped in TBoundedStream, which refuses
 * edits outside the bytes or growth past a megabyte. The result is parsed again and compared with
 * the requested fields before it counts as done.
 */
#include "app/tags/ContainerTags.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4atom.h>
#include <taglib/mp4file.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "app/tags/ContainerKind.h"
#include "app/tags/Id3v2Frames.h"
#include "app/tags/OggPages.h"

namespace {

// to8Bit(true) gives the text as UTF-8.
std::string Utf8(const TagLib::String& Text) { return Text.to8Bit(true); }
TagLib::String FromUtf8(const std::string& Text) { return TagLib::String(Text, TagLib::String::UTF8); }

std::string Upper(std::string Text) {
  // The cast to unsigned char keeps bytes above 127 out of the negative range that toupper does
  // not accept.
  for (char& c : Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Text;
}

// Leaves the stream at its start: some of TagLib's readers begin where the stream stands.
TContainerKind SniffStream(TagLib::IOStream& Stream) {
  // The reader seeks before every read, so SniffContainer can ask for the head and later for the
  // bytes behind an ID3v2 tag.
  const TContainerKind kind = SniffContainer([&](size_t Offset, size_t Length) {
    Stream.seek(static_cast<long>(Offset));
    const TagLib::ByteVector bytes = Stream.readBlock(static_cast<unsigned long>(Length));
    return std::string(bytes.data(), bytes.size());
  });
  Stream.seek(0);
  return kind;
}

// The stream is only borrowed: the returned file does not own it, so the stream must outlive the
// file. The false argument tells TagLib not to read audio properties.
std::unique_ptr<TagLib::File> OpenContainer(TContainerKind Kind, TagLib::IOStream* Stream) {
  switch (Kind) {
    case TContainerKind::Flac:
      return std::make_unique<TagLib::FLAC::File>(Stream, TagLib::ID3v2::FrameFactory::instance(), false);
    case TContainerKind::OggVorbis: return std::make_unique<TagLib::Ogg::Vorbis::File>(Stream, false);
    case TContainerKind::OggOpus: return std::make_unique<TagLib::Ogg::Opus::File>(Stream, false);
    case TContainerKind::OggFlac: return std::make_unique<TagLib::Ogg::FLAC::File>(Stream, false);
    case TContainerKind::OggSpeex: return std::make_unique<TagLib::Ogg::Speex::File>(Stream, false);
    case TContainerKind::Mp4: return std::make_unique<TagLib::MP4::File>(Stream, false);
    case TContainerKind::Ape: return std::make_unique<TagLib::APE::File>(Stream, false);
    case TContainerKind::WavPack: return std::make_unique<TagLib::WavPack::File>(Stream, false);
    case TContainerKind::Asf: return std::make_unique<TagLib::ASF::File>(Stream, false);
    case TContainerKind::Aiff: return std::make_unique<TagLib::RIFF::AIFF::File>(Stream, false);
    case TContainerKind::None: break;
  }
  // None yields no file, which every caller treats as unreadable.
  return nullptr;
}

// The one tag of each format the player reads its own fields from and writes them to.
struct TTagStore {
  TagLib::Ogg::XiphComment* Xiph = nullptr;
  TagLib::APE::Tag* Ape = nullptr;
  TagLib::MP4::Tag* Mp4 = nullptr;
  TagLib::ASF::Tag* Asf = nullptr;
  TagLib::ID3v2::Tag* Id3v2 = nullptr;
};

// Create asks TagLib to add a FLAC Xiph comment or an APE tag when the file has none; reading
// passes false so nothing is added. MP4, ASF and AIFF always answer with their one tag.
TTagStore StoreOf(TagLib::File& File, TContainerKind Kind, bool Create) {
  TTagStore store;
  switch (Kind) {
    case TContainerKind::Flac: store.Xiph = static_cast<TagLib::FLAC::File&>(File).xiphComment(Create); break;
    case TContainerKind::Mp4: store.Mp4 = static_cast<TagLib::MP4::File&>(File).tag(); break;
    case TContainerKind::Ape: store.Ape = static_cast<TagLib::APE::File&>(File).APETag(Create); break;
    case TContainerKind::WavPack: store.Ape = static_cast<TagLib::WavPack::File&>(File).APETag(Create); break;
    case TContainerKind::Asf: store.Asf = static_cast<TagLib::ASF::File&>(File).tag(); break;
    case TContainerKind::Aiff: store.Id3v2 = static_cast<TagLib::RIFF::AIFF::File&>(File).tag(); break;
    case TContainerKind::None: break;
    // This covers the four Ogg kinds, whose tag() is their Xiph comment; the dynamic_cast gives
    // null for anything else.
    default: store.Xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(File.tag()); break;
  }
  return store;
}

// ---- Ratings as text fields -----------------------------------------------------------------

std::string RatingKey(const TTagStore& Store, int Rating) {
  // Rating indexes RatingKinds, so it must lie in 0..RatingCount-1.
  const std::string description = RatingKinds()[Rating].Description;
  // The same rating gets a key shaped for each format: an iTunes freeform atom for MP4, a
  // slash-separated attribute for ASF, and a plain upper-case name for Xiph and APE.
  if (Store.Mp4) return "----:com.apple.iTunes:TARQ " + Upper(description);
  if (Store.Asf) return "Tarq/" + description;
  return "TARQ " + Upper(description);
}

std::optional<std::string> RatingText(const TTagStore& Store, int Rating) {
  const std::string key = RatingKey(Store, Rating);
  // When a field appears more than once, only its first value is read.
  if (Store.Xiph && Store.Xiph->contains(key)) return Utf8(Store.Xiph->fieldListMap()[key].front());
  if (Store.Ape && Store.Ape->itemListMap().contains(key)) return Utf8(Store.Ape->itemListMap()[key].toString());
  if (Store.Mp4 && Store.Mp4->contains(key)) {
    const TagLib::StringList texts = Store.Mp4->item(key).toStringList();
    if (!texts.isEmpty()) return Utf8(texts.front());
  }
  if (Store.Asf && Store.Asf->contains(key)) return Utf8(Store.Asf->attribute(key).front().toString());
  return std::nullopt;
}

void WriteRatings(const TTagStore& Store, const TRatings& Ratings) {
  // An ID3v2 store, which only AIFF gives, takes all the ratings through the ID3v2 writer and gets
  // no text fields.
  if (Store.Id3v2) {
    ReplaceId3v2Ratings(*Store.Id3v2, Ratings);
    return;
  }
  for (int i = 0; i < RatingCount; ++i) {
    const std::string key = RatingKey(Store, i);
    // Each rating is stored as decimal text. Every writer below replaces an existing value instead
    // of adding a second one.
    const TagLib::String text(std::to_string(Ratings[i]));
    if (Store.Xiph) Store.Xiph->addField(key, text, true);
    if (Store.Ape) Store.Ape->addValue(key, text, true);
    if (Store.Mp4) Store.Mp4->setItem(key, TagLib::MP4::Item(TagLib::StringList(text)));
    if (Store.Asf) Store.Asf->setAttribute(key, TagLib::ASF::Attribute(text));
  }
}

// ---- Pictures -------------------------------------------------------------------------------

void TakePicture(TSongTag& Song, const TagLib::ByteVector& Data, const std::string& Mime, int Type) {
  // The first picture taken wins: once one is held, later sources in FillSong are ignored, and
  // empty data never counts.
  if (Song.HasPicture || Data.isEmpty()) return;
  Song.HasPicture = true;
  Song.PictureData.assign(Data.data(), Data.size());
  Song.PictureMime = Mime;
  Song.PictureType = Type;
}

// The front cover when there is one, else the first picture.
void TakeFlacPictures(TSongTag& Song, const TagLib::List<TagLib::FLAC::Picture*>& Pictures) {
  const TagLib::FLAC::Picture* chosen = nullptr;
  // A front cover replaces an earlier non-cover choice but never another front cover, so the first
  // front cover wins. With no front cover, the first picture stays.
  for (const TagLib::FLAC::Picture* picture : Pictures)
    if (!chosen || (picture->type() == TagLib::FLAC::Picture::FrontCover &&
                    chosen->type() != TagLib::FLAC::Picture::FrontCover))
      chosen = picture;
  if (chosen) TakePicture(Song, chosen->data(), Utf8(chosen->mimeType()), static_cast<int>(chosen->type()));
}

void TakeMp4Cover(TSongTag& Song, TagLib::MP4::Tag& Tag) {
  if (!Tag.contains("covr")) return;
  const TagLib::MP4::CoverArtList covers = Tag.item("covr").toCoverArtList();
  if (covers.isEmpty()) return;
  const TagLib::MP4::CoverArt& cover = covers.front();
  // Cover formats other than PNG and JPEG are passed on with an empty MIME type.
  const char* mime = cover.format() == TagLib::MP4::CoverArt::PNG ? "image/png"
                     : cover.format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg" : "";
  // 3 is the front-cover picture type, the same value as TagLib's FLAC::Picture::FrontCover.
  TakePicture(Song, cover.data(), mime, 3);
}

// APE keeps a picture as "file name" NUL "picture bytes".
void TakeApeCover(TSongTag& Song, TagLib::APE::Tag& Tag) {
  const TagLib::APE::ItemListMap& items = Tag.itemListMap();
  if (!items.contains("COVER ART (FRONT)")) return;
  const TagLib::ByteVector data = items["COVER ART (FRONT)"].binaryData();
  // find gives -1 when there is no NUL, and then no picture is taken. A name with nothing after it
  // gives empty data, which TakePicture ignores.
  const int nul = data.find('\0');
  if (nul >= 0) TakePicture(Song, data.mid(static_cast<unsigned int>(nul) + 1), "", 3);
}

// Windows Media Player keeps the comment in an attribute rather than the description object.
void TakeAsfComment(TSongTag& Song, TagLib::ASF::Tag& Tag) {
  // A comment already found by FillGeneric takes precedence over the attribute.
  if (Song.Comment || !Tag.contains("WM/Comments")) return;
  const std::string text = Utf8(Tag.attribute("WM/Comments").front().toString());
  if (!text.empty()) Song.Comment = text;
}

void TakeAsfPicture(TSongTag& Song, TagLib::ASF::Tag& Tag) {
  if (!Tag.contains("WM/Picture")) return;
  // Only the first WM/Picture attribute is looked at.
  const TagLib::ASF::Picture picture = Tag.attribute("WM/Picture").front().toPicture();
  if (picture.isValid())
    TakePicture(Song, picture.picture(), Utf8(picture.mimeType()), static_cast<int>(picture.type()));
}

// ---- Reading --------------------------------------------------------------------------------

void FillGeneric(TagLib::File& File, TSongTag& Song) {
  const TagLib::Tag* tag = File.tag();
  if (tag == nullptr) return;
  // Title and comment are only set when non-empty, so values filled earlier from ID3v2 frames
  // survive. Artist, album, year and genre are overwritten even with empty text.
  if (!tag->title().isEmpty()) Song.Title = Utf8(tag->title());
  if (!tag->comment().isEmpty()) Song.Comment = Utf8(tag->comment());
  Song.ArtistName = Utf8(tag->artist());
  Song.Album = Utf8(tag->album());
  Song.Year = static_cast<int>(tag->year());
  Song.Genre = Utf8(tag->genre());
  const TagLib::PropertyMap properties = File.properties();
  if (properties.contains("LYRICS") && !properties["LYRICS"].isEmpty())
    Song.Lyrics = Utf8(properties["LYRICS"].front());
}

TSongTag FillSong(TagLib::File& File, TContainerKind Kind) {
  TSongTag song;
  // Reading passes false, so it never creates a tag.
  const TTagStore store = StoreOf(File, Kind, false);
  if (store.Id3v2) FillFromId3v2Tag(*store.Id3v2, song);
  FillGeneric(File, song);
  // For native FLAC, the picture blocks are tried first; the Xiph comment's pictures only count
  // when these gave none.
  if (Kind == TContainerKind::Flac) TakeFlacPictures(song, static_cast<TagLib::FLAC::File&>(File).pictureList());
  if (store.Xiph) TakeFlacPictures(song, store.Xiph->pictureList());
  if (store.Mp4) TakeMp4Cover(song, *store.Mp4);
  if (store.Ape) TakeApeCover(song, *store.Ape);
  if (store.Asf) TakeAsfPicture(song, *store.Asf);
  if (store.Asf) TakeAsfComment(song, *store.Asf);
  // With an ID3v2 store the text rating fields are not consulted, and a missing field leaves that
  // rating at its default.
  if (!store.Id3v2)
    for (int i = 0; i < RatingCount; ++i)
      if (const std::optional<std::string> text = RatingText(store, i)) song.Ratings[i] = RatingFromText(*text);
  return song;
}

std::optional<TSongTag> ReadStream(TagLib::IOStream& Stream) {
  const TContainerKind kind = SniffStream(Stream);
  const std::unique_ptr<TagLib::File> file = OpenContainer(kind, &Stream);
  // isValid rejects a file TagLib could not parse, so such a file gives no tag rather than an
  // empty one.
  if (!file || !file->isValid()) return std::nullopt;
  return FillSong(*file, kind);
}

// TagLib works out where a tag goes from the file's own headers and, when they point past the
// end, moves memory by a negative size. A write that would reach outside the bytes is not done
// here, and the save counts as failed.
//
// Nor may the file grow by more than a save can add: a title, an artist and four ratings, with
// the padding TagLib puts around a rewritten tag, come nowhere near a megabyte. (The MP4 writer
// patched as many chunk offsets as a file's false count said, on past the end, growing the copy
// by 860 MB.)
class TBoundedStream : public TagLib::ByteVectorStream {
 public:
  explicit TBoundedStream(const TagLib::ByteVector& Data)
      : TagLib::ByteVectorStream(Data), FLargest(static_cast<unsigned long>(Data.size()) + (1ul << 20)) {}
  void insert(const TagLib::ByteVector& Data, unsigned long Start, unsigned long Replace) override {
    // The new size is the old size, minus the replaced span, plus the inserted data.
    if (Outside(Start, Replace) || Overgrows(Size() - Replace + Data.size())) return;
    TagLib::ByteVectorStream::insert(Data, Start, Replace);
  }
  void removeBlock(unsigned long Start, unsigned long Length) override {
    if (Outside(Start, Length)) return;
    TagLib::ByteVectorStream::removeBlock(Start, Length);
  }
  // Writing may grow the file at its end, never start past it.
  void writeBlock(const TagLib::ByteVector& Data) override {
    const auto at = static_cast<unsigned long>(tell());
    // A write at the current position may extend the file, so the new size is the larger of the
    // old size and the end of the write.
    if (Outside(at, 0) || Overgrows(std::max(Size(), at + Data.size()))) return;
    TagLib::ByteVectorStream::writeBlock(Data);
  }
  bool WentOutside() const { return FWentOutside; }

 private:
  unsigned long Size() { return static_cast<unsigned long>(length()); }
  bool Outside(unsigned long Start, unsigned long Length) {
    const unsigned long size = Size();
    // Start is tested first and Length is then compared with the room left, so Start + Length is
    // never summed and cannot overflow. With size 100, Start 90 and Length 20, 20 > 10 counts as
    // outside. The flag sticks once set, so one refused edit fails the whole save.
    FWentOutside = FWentOutside || Start > size || Length > size - Start;
    return FWentOutside;
  }
  bool Overgrows(unsigned long NewSize) {
    FWentOutside = FWentOutside || NewSize > FLargest;
    return FWentOutside;
  }
  unsigned long FLargest;
  bool FWentOutside = false;
};

// Whether every chunk offset table of an MP4 file holds the entries its count promises. A save
// that moves the audio rewrites each entry, and TagLib trusts the count: a false one of hundreds
// of millions kept it busy for minutes writing past the end.
bool ChunkTablesFit(TagLib::File& File) {
  // The file's size bounds every table checked below.
  File.seek(0, TagLib::File::End);
  const long size = File.tell();
  TagLib::MP4::Atoms atoms(&File);
  TagLib::MP4::Atom* moov = atoms.find("moov");
  if (moov == nullptr) return true;
  for (const char* name : {"stco", "co64"}) {
    // stco entries are 32-bit chunk offsets and co64 entries are 64-bit ones.
    const long entry = name[0] == 's' ? 4 : 8;
    for (const TagLib::MP4::Atom* table : moov->findall(name, true)) {
      // A table needs at least 16 bytes (8 of atom header, 4 of version and flags, 4 of count) and
      // must end inside the file.
      if (table->offset < 0 || table->length < 16 || table->length > size - table->offset) return false;
      File.seek(table->offset + 12);
      const long count = static_cast<long>(File.readBlock(4).toUInt());
      // A 40-byte stco has room for (40 - 16) / 4 = 6 entries, so a count of 7 fails.
      if (count > (table->length - 16) / entry) return false;
    }
  }
  return true;
}

bool Matches(const TSongTag& Song, const TSongFields& Fields) {
  // Only the fields that were asked for are compared; a missing title reads as empty text.
  if (Fields.Title && Song.Title.value_or("") != *Fields.Title) return false;
  if (Fields.Artist && Song.ArtistName != *Fields.Artist) return false;
  return !Fields.Ratings || Song.Ratings == *Fields.Ratings;
}

}  // namespace

bool IsTaggedContainer(const std::string& FileName) {
  // The stream is opened read-only.
  TagLib::FileStream stream(FileName.c_str(), true);
  return stream.isOpen() && SniffStream(stream) != TContainerKind::None;
}

std::optional<TSongTag> ParseContainerTag(std::string_view Bytes) {
  // The bytes are copied into TagLib's own buffer, so Bytes itself is never changed.
  TagLib::ByteVector data(Bytes.data(), static_cast<unsigned int>(Bytes.size()));
  TagLib::ByteVectorStream stream(data);
  return ReadStream(stream);
}

std::optional<TSongTag> ReadContainerTag(const std::string& FileName) {
  TagLib::FileStream stream(FileName.c_str(), true);
  if (!stream.isOpen()) return std::nullopt;
  return ReadStream(stream);
}

TContainerRender RenderContainerFields(std::string_view Bytes, const TSongFields& Fields) {
  TContainerRender render;
  TagLib::ByteVector data(Bytes.data(), static_cast<unsigned int>(Bytes.size()));
  // TagLib edits this in-memory copy only; no file on disk is written here.
  TBoundedStream stream(data);
  const TContainerKind kind = SniffStream(stream);
  // Ogg pages are checked before TagLib is allowed to rewrite them.
  if (IsOggKind(kind) && !OggPagesIntact(Bytes)) {
    render.Error = "the file's Ogg pages are damaged, so its tag is not rewritten";
    return render;
  }
  {
    // The file object lives only in this block, so it is gone before the stream's buffer is taken
    // below.
    const std::unique_ptr<TagLib::File> file = OpenContainer(kind, &stream);
    if (!file || !file->isValid()) {
      render.Error = "the file's format is not one whose tags can be written";
      return render;
    }
    // This runs before any field is set, because a save that moves the audio rewrites every chunk
    // offset entry.
    if (kind == TContainerKind::Mp4 && !ChunkTablesFit(*file)) {
      render.Error = "the file's layout is damaged, so its tag is not rewritten";
      return render;
    }
    // Create is true so that a file without the format's tag gets one to hold the ratings.
    const TTagStore store = StoreOf(*file, kind, true);
    if (Fields.Title) file->tag()->setTitle(FromUtf8(*Fields.Title));
    if (Fields.Artist) file->tag()->setArtist(FromUtf8(*Fields.Artist));
    if (Fields.Ratings) WriteRatings(store, *Fields.Ratings);
    // TBoundedStream drops refused edits silently, so save() may report success anyway, and the
    // flag must be checked as well.
    if (!file->save() || stream.WentOutside()) {
      render.Error = stream.WentOutside() ? "the file's layout is damaged, so its tag is not rewritten"
                                          : "the tag library could not write the tag";
      return render;
    }
  }
  const TagLib::ByteVector* written = stream.data();
  render.Bytes.assign(written->data(), written->size());
  // The new bytes are parsed again: the save still has to give back the same title, artist and
  // ratings.
  const std::optional<TSongTag> check = ParseContainerTag(render.Bytes);
  if (!check || !Matches(*check, Fields)) {
    render.Error = "the written tag did not read back as written";
    // Bytes are cleared so that a failed render never hands out its output.
    render.Bytes.clear();
    return render;
  }
  render.Ok = true;
  return render;
}
