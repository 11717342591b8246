/*
 * Adapts id3lib to TTagBackend for an ID3v2 tag, and optionally an ID3v1 tag, held in memory. The
 * constructor links an ID3_Tag to the bytes. Fill walks a snapshot of its frames and copies the
 * first value of each field into a TSongTag, turning id3lib's Latin-1, UTF-8 and UTF-16 text into
 * UTF-8. ReplaceRatings swaps the rating user-text frames and, for version 2.2 sources, rebuilds
 * picture frames first. Render then writes the tag as version 2.3 into a growing string.
 * OpenWithId3lib builds the backend and tells version 2.2 by the tag's version byte.
 */
#include <id3/readers.h>
#include <id3/writer.h>
#include <id3/tag.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "app/tags/TagBackend.h"
#include "platform/text/TextEncoding.h"

namespace {

std::string Latin1ToUtf8(const char* Text, size_t Length) {
  std::string out;
  for (size_t i = 0; i < Length; ++i) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Each byte becomes the code point of the same value: 0xE9 gives C3 A9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// One to four bytes by range: 0x1F600 gives F0 9F 98 80.
void AppendUtf8(std::string& Out, uint32_t Code) {
  if (Code < 0x80) {
    Out.push_back(static_cast<char>(Code));
  } else if (Code < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (Code >> 6)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  } else if (Code < 0x10000) {
    Out.push_back(static_cast<char>(0xE0 | (Code >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xF0 | (Code >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  }
}

// id3lib keeps UTF-16 text as code units in the byte order they had in the file; it has already
// consumed the byte-order mark, so the order is told by where ASCII letters put their zero byte.
std::string Utf16ToUtf8(const unicode_t* Units, size_t Count) {
  size_t swappedVotes = 0, plainVotes = 0;
  for (size_t i = 0; i < Count; ++i) {
    // "Hi" stored as 0x0048 0x0069 gives two plain votes, and stored as 0x4800 0x6900 two swapped
    // votes. A tie, or no ASCII at all, keeps the order as stored.
    if ((Units[i] & 0xFF00) == 0 && Units[i] != 0) ++plainVotes;
    if ((Units[i] & 0x00FF) == 0 && Units[i] != 0) ++swappedVotes;
  }
  const bool swap = swappedVotes > plainVotes;
  std::string out;
  for (size_t i = 0; i < Count; ++i) {
    uint32_t unit = swap ? uint16_t((Units[i] >> 8) | (Units[i] << 8)) : Units[i];
    // Text ends at the first zero unit, and byte-order marks anywhere are skipped.
    if (unit == 0) break;
    if (unit == 0xFEFF) continue;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < Count) {
      uint32_t low = swap ? uint16_t((Units[i + 1] >> 8) | (Units[i + 1] << 8)) : Units[i + 1];
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit
        // is consumed.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, unit);
  }
  return out;
}

std::string FieldText(const ID3_Frame& Frame, ID3_FieldID Id) {
  const ID3_Field* field = Frame.GetField(Id);
  // A missing field or missing text reads as an empty string, so callers need no null checks.
  if (field == nullptr) return "";
  const ID3_TextEnc encoding = field->GetEncoding();
  if (encoding == ID3TE_UTF16 || encoding == ID3TE_UTF16BE) {
    const unicode_t* units = field->GetRawUnicodeText();
    if (units == nullptr) return "";
    return Utf16ToUtf8(units, field->Size() / sizeof(unicode_t));
  }
  const char* text = field->GetRawText();
  if (text == nullptr) return "";
  size_t length = 0;
  while (length < field->Size() && text[length] != 0) ++length;
  // UTF-8 text goes through DecodeTextFile, and every other single-byte encoding is read as
  // Latin-1. Both end at the first zero or at the field's size.
  if (encoding == ID3TE_UTF8) return DecodeTextFile(std::string_view(text, length));
  return Latin1ToUtf8(text, length);
}

// id3lib's frame iterators have no virtual destructor, so deleting one through the base class
// names the wrong size. Their concrete class holds plain list positions: releasing the memory
// is all there is to do.
struct TIteratorRelease {
  void operator()(ID3_Tag::Iterator* Iterator) const { ::operator delete(static_cast<void*>(Iterator)); }
};

// id3lib's own size estimate falls short of what it renders, so the tag is rendered into a
// buffer that grows.
class TStringWriter : public ID3_Writer {
 public:
  void close() override {}
  void flush() override {}
  pos_type getCur() override { return static_cast<pos_type>(Bytes.size()); }
  // Accepts every byte and reports all of them written, so the buffer grows as far as id3lib
  // renders; getCur is the count so far.
  size_type writeChars(const char_type Buffer[], size_type Length) override {
    Bytes.append(reinterpret_cast<const char*>(Buffer), Length);
    return Length;
  }
  using ID3_Writer::writeChars;
  std::string Bytes;
};

// "(17)", "17" and "(17)Rock" name the ID3v1 genre 17; text after the number, or any other
// text, is the genre's own name.
std::string GenreName(const std::string& Text) {
  // "(17)" gives number "17" and genre 17's name, and "17" does the same without brackets.
  // "(17)Rock" gives "Rock". Text that is not one to three digits, a number past the genre table,
  // or an unclosed bracket returns the text as it is.
  const bool bracketed = !Text.empty() && Text.front() == '(';
  const size_t close = bracketed ? Text.find(')') : Text.size();
  if (close == std::string::npos) return Text;
  const std::string number = Text.substr(bracketed ? 1 : 0, close - (bracketed ? 1 : 0));
  if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos) return Text;
  if (bracketed && close + 1 < Text.size()) return Text.substr(close + 1);
  const int genre = std::atoi(number.c_str());
  const char* name = genre < ID3_NR_OF_V1_GENRES ? ID3_v1_genre_description[genre] : nullptr;
  return name ? name : Text;
}

class TId3libBackend : public TTagBackend {
 public:
  TId3libBackend(std::string_view Bytes, bool WithId3v1, bool FromVersion2) : FFromVersion2(FromVersion2) {
    ID3_MemoryReader reader(Bytes.data(), Bytes.size());
    // WithId3v1 makes id3lib read a trailing ID3v1 tag as well as the ID3v2 one.
    FTag.Link(reader, WithId3v1 ? (ID3TT_ID3V1 | ID3TT_ID3V2) : ID3TT_ID3V2);
  }

  size_t FrameCount() const override { return FTag.NumFrames(); }

  void Fill(TSongTag& Tag) const override {
    // Each field is taken from the first frame that sets it; later duplicates are ignored.
    for (const ID3_Frame* frame : Frames()) {
      switch (frame->GetID()) {
        case ID3FID_TITLE:
          if (!Tag.Title) Tag.Title = FieldText(*frame, ID3FN_TEXT);
          break;
        case ID3FID_COMMENT:
          if (!Tag.Comment) Tag.Comment = FieldText(*frame, ID3FN_TEXT);
          break;
        case ID3FID_UNSYNCEDLYRICS:
          if (!Tag.Lyrics) Tag.Lyrics = FieldText(*frame, ID3FN_TEXT);
          break;
        case ID3FID_PICTURE:
          if (!Tag.HasPicture) FillPicture(*frame, Tag);
          break;
        case ID3FID_LEADARTIST:
          if (Tag.ArtistName.empty()) Tag.ArtistName = FieldText(*frame, ID3FN_TEXT);
          break;
        case ID3FID_WWWARTIST:
          if (Tag.ArtistURL.empty()) Tag.ArtistURL = FieldText(*frame, ID3FN_URL);
          break;
        case ID3FID_WWWCOMMERCIALINFO:
          if (Tag.ArtistBuyURL.empty()) Tag.ArtistBuyURL = FieldText(*frame, ID3FN_URL);
          break;
        case ID3FID_USERTEXT:
          FillUserText(*frame, Tag);
          break;
        case ID3FID_ALBUM:
          if (Tag.Album.empty()) Tag.Album = FieldText(*frame, ID3FN_TEXT);
          break;
        case ID3FID_YEAR:
        case ID3FID_RECORDINGTIME:  // "1981" or "1981-04-02T..." alike: the year comes first
          // atoi reads the leading digits, so "1981-04-02T10:00" gives 1981, while text without
          // leading digits gives 0 and leaves the year open for a later frame.
          if (Tag.Year == 0) Tag.Year = std::atoi(FieldText(*frame, ID3FN_TEXT).c_str());
          break;
        case ID3FID_CONTENTTYPE:
          if (Tag.Genre.empty()) Tag.Genre = GenreName(FieldText(*frame, ID3FN_TEXT));
          break;
        default:
          break;
      }
    }
  }

  void ReplaceRatings(const TRatings& Ratings) override {
    std::vector<ID3_Frame*> old;
    for (ID3_Frame* frame : Frames()) {
      // Rating frames are told by their description and collected first. Each removed frame is
      // then deleted here.
      if (frame->GetID() == ID3FID_USERTEXT && RatingIndex(FieldText(*frame, ID3FN_DESCRIPTION)) >= 0)
        old.push_back(frame);
    }
    for (ID3_Frame* frame : old) delete FTag.RemoveFrame(frame);
    // Pictures are rebuilt before the new rating frames are attached, and only for a version 2.2
    // source.
    if (FFromVersion2) UpgradeOldPictures();
    // One frame per rating, in RatingKinds order, with a Latin-1 description and the value in
    // decimal; NoRating is written as "-1".
    for (int i = 0; i < RatingCount; ++i) {
      auto* frame = new ID3_Frame(ID3FID_USERTEXT);
      frame->GetField(ID3FN_TEXTENC)->Set(static_cast<uint32>(ID3TE_ISO8859_1));
      frame->GetField(ID3FN_DESCRIPTION)->Set(RatingKinds()[i].Description);
      frame->GetField(ID3FN_TEXT)->Set(std::to_string(Ratings[i]).c_str());
      FTag.AttachFrame(frame);
    }
  }

  std::string Render() const override {
    // The settings change FTag itself through its mutable declaration, so they remain after Render
    // returns.
    ID3_Tag& copy = FTag;
    copy.SetSpec(ID3V2_3_0);
    copy.SetUnsync(false);
    copy.SetExtendedHeader(false);
    copy.SetPadding(false);
    TStringWriter writer;
    // Only the ID3v2 tag is rendered; any ID3v1 tag read alongside it is not written.
    copy.Render(writer, ID3TT_ID3V2);
    return writer.Bytes;
  }

 private:
  // Exact, case-sensitive match against the rating descriptions; -1 when none matches.
  static int RatingIndex(const std::string& Description) {
    for (int i = 0; i < RatingCount; ++i)
      if (Description == RatingKinds()[i].Description) return i;
    return -1;
  }

  // Callers get a copy of the list, so they can remove and attach frames while going through it.
  // Frames attached meanwhile are not in it.
  std::vector<ID3_Frame*> Frames() const {
    std::vector<ID3_Frame*> frames;
    std::unique_ptr<ID3_Tag::Iterator, TIteratorRelease> it(FTag.CreateIterator());
    while (ID3_Frame* frame = it->GetNext()) frames.push_back(frame);
    return frames;
  }

  // id3lib writes a picture of a version 2.2 tag into version 2.3 with its three-letter image
  // format as the MIME type and no end to the description, which breaks the frame. Such pictures
  // are rebuilt as proper version 2.3 pictures first.
  void UpgradeOldPictures() {
    for (ID3_Frame* frame : Frames()) {
      // Only version 2.2 pictures have an image-format field. Rebuilt pictures carry a MIME type
      // instead and are not in the snapshot anyway.
      if (frame->GetID() != ID3FID_PICTURE || frame->GetField(ID3FN_IMAGEFORMAT) == nullptr) continue;
      const ID3_Field* data = frame->GetField(ID3FN_DATA);
      auto* picture = new ID3_Frame(ID3FID_PICTURE);
      picture->GetField(ID3FN_TEXTENC)->Set(static_cast<uint32>(ID3TE_ISO8859_1));
      picture->GetField(ID3FN_MIMETYPE)->Set(MimeOfFormat(FieldText(*frame, ID3FN_IMAGEFORMAT)).c_str());
      picture->GetField(ID3FN_PICTURETYPE)->Set(frame->GetField(ID3FN_PICTURETYPE)->Get());
      if (const ID3_Field* description = frame->GetField(ID3FN_DESCRIPTION)) {
        // A Latin-1 description is copied as bytes. Otherwise the UTF-16 text is copied, and the
        // frame's encoding is switched to UTF-16 to match.
        if (description->GetEncoding() == ID3TE_ISO8859_1 && description->GetRawText())
          picture->GetField(ID3FN_DESCRIPTION)->Set(description->GetRawText());
        else if (description->GetRawUnicodeText()) {
          picture->GetField(ID3FN_TEXTENC)->Set(static_cast<uint32>(ID3TE_UTF16));
          picture->GetField(ID3FN_DESCRIPTION)->SetEncoding(ID3TE_UTF16);
          picture->GetField(ID3FN_DESCRIPTION)->Set(description->GetRawUnicodeText());
        }
      }
      if (data && data->GetRawBinary()) picture->GetField(ID3FN_DATA)->Set(data->GetRawBinary(), data->Size());
      // The old frame is deleted only after its fields were copied; the new picture goes to the
      // end of the tag.
      delete FTag.RemoveFrame(frame);
      FTag.AttachFrame(picture);
    }
  }

  static std::string MimeOfFormat(std::string Format) {
    // "JPG" gives "image/jpeg", "PNG" gives "image/png", and an empty format gives "image/".
    for (char& c : Format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (Format == "jpg") return "image/jpeg";
    if (Format.empty()) return "image/";
    return "image/" + Format;
  }

  static void FillPicture(const ID3_Frame& Frame, TSongTag& Tag) {
    const ID3_Field* data = Frame.GetField(ID3FN_DATA);
    // A picture without data leaves HasPicture false, so a later picture frame can still fill it.
    if (data == nullptr || data->GetRawBinary() == nullptr) return;
    Tag.HasPicture = true;
    Tag.PictureData.assign(reinterpret_cast<const char*>(data->GetRawBinary()), data->Size());
    // Version 2.2 pictures name only a three-letter format, which is stored as the MIME type
    // unchanged.
    Tag.PictureMime = Frame.GetField(ID3FN_MIMETYPE) ? FieldText(Frame, ID3FN_MIMETYPE)
                                                     : FieldText(Frame, ID3FN_IMAGEFORMAT);
    if (const ID3_Field* type = Frame.GetField(ID3FN_PICTURETYPE)) Tag.PictureType = static_cast<int>(type->Get());
  }

  static void FillUserText(const ID3_Frame& Frame, TSongTag& Tag) {
    const std::string description = FieldText(Frame, ID3FN_DESCRIPTION);
    const int rating = RatingIndex(description);
    // A rating comes from the first frame that names it. Of the other descriptions, only "Artist
    // Email" is read.
    if (rating >= 0 && Tag.Ratings[rating] == NoRating) {
      Tag.Ratings[rating] = RatingFromText(FieldText(Frame, ID3FN_TEXT));
    } else if (description == "Artist Email" && Tag.ArtistEmail.empty()) {
      Tag.ArtistEmail = FieldText(Frame, ID3FN_TEXT);
    }
  }

  bool FFromVersion2;
  mutable ID3_Tag FTag;  // rendering settings are set on the tag itself
};

}  // namespace

std::unique_ptr<TTagBackend> OpenWithId3lib(std::string_view FileBytes, bool WithId3v1) {
  // True only when the byte after "ID3", the major version, is 2.
  const bool version2 = FileBytes.size() > 3 && FileBytes.substr(0, 3) == "ID3" && FileBytes[3] == 2;
  return std::make_unique<TId3libBackend>(FileBytes, WithId3v1, version2);
}
