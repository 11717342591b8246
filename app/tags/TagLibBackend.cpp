/*
 * Reads an ID3v2 tag with TagLib from bytes held in memory, fills a TSongTag from its frames,
 * swaps in new rating frames and renders the tag back as version 4. The byte vector, a stream over
 * it and an MPEG file over that stream live together in one backend object. Each field takes the
 * first matching frame, and the generic tag view fills only what the frames left empty. FrameTexts
 * opens a backend of its own and turns each frame into a line of text, so that two tags can be
 * compared frame by frame.
 */
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

#include "app/tags/Id3v2Frames.h"
#include "app/tags/TagBackend.h"

namespace {

// TagLib's to8Bit with true gives UTF-8.
std::string Utf8(const TagLib::String& Text) { return Text.to8Bit(true); }

// Exact, case-sensitive match against the rating descriptions; -1 for any other description.
int RatingIndex(const std::string& Description) {
  for (int i = 0; i < RatingCount; ++i)
    if (Description == RatingKinds()[i].Description) return i;
  return -1;
}

// Every branch checks whether the field is still empty, so the first frame of each kind wins and
// later duplicates are ignored. A TIT2 or TPE1 frame that comes after the field is set fails every
// cast below and changes nothing.
void FillFromFrame(const TagLib::ID3v2::Frame& Frame, TSongTag& Song) {
  const std::string id(Frame.frameID().data(), Frame.frameID().size());
  if (id == "TIT2" && !Song.Title) {
    Song.Title = Utf8(Frame.toString());
  } else if (id == "TPE1" && Song.ArtistName.empty()) {
    Song.ArtistName = Utf8(Frame.toString());
  } else if (auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(&Frame)) {
    if (!Song.Comment) Song.Comment = Utf8(comment->text());
  } else if (auto* lyrics = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame*>(&Frame)) {
    if (!Song.Lyrics) Song.Lyrics = Utf8(lyrics->text());
  } else if (auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(&Frame)) {
    if (!Song.HasPicture) {
      Song.HasPicture = true;
      Song.PictureData.assign(picture->picture().data(), picture->picture().size());
      Song.PictureMime = Utf8(picture->mimeType());
      Song.PictureType = static_cast<int>(picture->type());
    }
  } else if (auto* url = dynamic_cast<const TagLib::ID3v2::UrlLinkFrame*>(&Frame)) {
    if (id == "WOAR" && Song.ArtistURL.empty()) Song.ArtistURL = Utf8(url->url());
    if (id == "WCOM" && Song.ArtistBuyURL.empty()) Song.ArtistBuyURL = Utf8(url->url());
  } else if (auto* user = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(&Frame)) {
    const std::string description = Utf8(user->description());
    const TagLib::StringList fields = user->fieldList();
    // In a TXXX frame, field 0 is the description and field 1 the value; a frame with no value
    // gives an empty text.
    const std::string text = fields.size() > 1 ? Utf8(fields[1]) : "";
    const int rating = RatingIndex(description);
    if (rating >= 0 && Song.Ratings[rating] == NoRating) Song.Ratings[rating] = RatingFromText(text);
    else if (description == "Artist Email" && Song.ArtistEmail.empty()) Song.ArtistEmail = text;
  }
}

class TTagLibBackend : public TTagBackend {
 public:
  // The false tells TagLib not to read audio properties, since only the tag's bytes are here. The
  // members must stay in their declared order: FStream refers to FBytes and FFile to FStream, and
  // members are built in declaration order.
  explicit TTagLibBackend(std::string_view TagBytes)
      : FBytes(TagBytes.data(), static_cast<unsigned int>(TagBytes.size())),
        FStream(FBytes),
        FFile(&FStream, TagLib::ID3v2::FrameFactory::instance(), false) {}

  size_t FrameCount() const override {
    const TagLib::ID3v2::Tag* tag = Tag();
    return tag ? tag->frameList().size() : 0;
  }

  // Version 4 keeps the date in one frame: the day and time frames of older tags go into it.
  size_t WrittenFrameCount() const override {
    const TagLib::ID3v2::Tag* tag = Tag();
    if (tag == nullptr) return 0;
    // For example, 10 frames that include one TDAT and one TIME give 8, because a version 4 render
    // folds both into one recording-time frame.
    return tag->frameList().size() - tag->frameList("TDAT").size() - tag->frameList("TIME").size();
  }

  void Fill(TSongTag& Song) const override {
    const TagLib::ID3v2::Tag* tag = Tag();
    if (tag == nullptr) return;
    FillFromId3v2Tag(*tag, Song);
  }

  // ID3v2Tag(true) creates an empty tag when the bytes held none, so ratings can still be written.
  void ReplaceRatings(const TRatings& Ratings) override { ReplaceId3v2Ratings(*FFile.ID3v2Tag(true), Ratings); }

  // The tag keeps the version it came in: TagLib writes version 4, and turning a version 4 tag
  // into version 3 would drop the frames version 3 has no place for.
  std::string Render() const override {
    const TagLib::ID3v2::Tag* tag = Tag();
    if (tag == nullptr) return "";
    const TagLib::ByteVector bytes = tag->render(TagLib::ID3v2::v4);
    return std::string(bytes.data(), bytes.size());
  }

  template <typename TVisit>
  void ForEachFrame(TVisit Visit) const {
    if (const TagLib::ID3v2::Tag* tag = Tag())
      for (const TagLib::ID3v2::Frame* frame : tag->frameList()) Visit(*frame);
  }

 private:
  // ID3v2Tag is not const in TagLib, hence the cast; false returns null instead of creating a tag.
  const TagLib::ID3v2::Tag* Tag() const { return const_cast<TagLib::MPEG::File&>(FFile).ID3v2Tag(false); }

  TagLib::ByteVector FBytes;
  TagLib::ByteVectorStream FStream;
  TagLib::MPEG::File FFile;
};

}  // namespace

void FillFromId3v2Tag(const TagLib::ID3v2::Tag& Tag, TSongTag& Song) {
  // Frames go first, so a field already filled by a frame is never overwritten by the generic
  // view; Year stays 0 when the tag has no year.
  for (const TagLib::ID3v2::Frame* frame : Tag.frameList()) FillFromFrame(*frame, Song);
  // The generic view resolves numbered genres and the year of either tag version.
  if (Song.Album.empty()) Song.Album = Utf8(Tag.album());
  if (Song.Year == 0) Song.Year = static_cast<int>(Tag.year());
  if (Song.Genre.empty()) Song.Genre = Utf8(Tag.genre());
}

void ReplaceId3v2Ratings(TagLib::ID3v2::Tag& Tag, const TRatings& Ratings) {
  std::vector<TagLib::ID3v2::Frame*> old;
  // The rating frames are gathered first and removed afterwards, so the frame list is not changed
  // while it is being walked.
  for (TagLib::ID3v2::Frame* frame : Tag.frameList("TXXX")) {
    auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
    if (text && RatingIndex(Utf8(text->description())) >= 0) old.push_back(frame);
  }
  // The true makes TagLib delete each removed frame as well.
  for (TagLib::ID3v2::Frame* frame : old) Tag.removeFrame(frame, true);
  for (int i = 0; i < RatingCount; ++i) {
    // Each frame is handed to the tag by addFrame; Latin-1 is enough for the decimal value.
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
    frame->setDescription(RatingKinds()[i].Description);
    // Every rating, NoRating included, is written as its decimal number, so each description ends
    // up with exactly one frame.
    frame->setText(TagLib::String(std::to_string(Ratings[i])));
    Tag.addFrame(frame);
  }
}

// A multiset keeps duplicates: two identical COMM frames count twice, so losing one of them shows
// as a difference.
std::multiset<std::string> FrameTexts(std::string_view TagBytes) {
  std::multiset<std::string> texts;
  const TTagLibBackend backend(TagBytes);
  backend.ForEachFrame([&](const TagLib::ID3v2::Frame& Frame) {
    const std::string id(Frame.frameID().data(), Frame.frameID().size());
    // Skipped because a version 4 render folds them into the recording time, and the rating frames
    // because a save replaces them on purpose.
    if (id == "TDAT" || id == "TIME") return;
    if (auto* user = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(&Frame))
      if (RatingIndex(Utf8(user->description())) >= 0) return;
    std::string text = id + " " + Utf8(Frame.toString());
    if (auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(&Frame))
      text += " " + std::to_string(picture->picture().size());
    texts.insert(text);
  });
  return texts;
}

std::unique_ptr<TTagBackend> OpenWithTagLib(std::string_view TagBytes) {
  return std::make_unique<TTagLibBackend>(TagBytes);
}
