#pragma once
// One tag library's view of an ID3v2 tag: what it read, and the tag it would write back.
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/tags/SongTag.h"

class TTagBackend {
 public:
  virtual ~TTagBackend() = default;
  // The ID3v2 frames the library understood.
  virtual size_t FrameCount() const = 0;
  // The frames the rendered tag must hold; fewer means the library lost some.
  virtual size_t WrittenFrameCount() const { return FrameCount(); }
  virtual void Fill(TSongTag& Tag) const = 0;
  // Drops every rating frame and adds one per rating.
  virtual void ReplaceRatings(const TRatings& Ratings) = 0;
  // The whole new ID3v2 tag, header included; empty when the library failed.
  virtual std::string Render() const = 0;
};

// id3lib over the file's bytes; WithId3v1 lets an ID3v1 tag fill what the ID3v2 tag lacks.
std::unique_ptr<TTagBackend> OpenWithId3lib(std::string_view FileBytes, bool WithId3v1);
// How TagLib reads the frames of a tag: identifier and text of each (for pictures also the
// size of the picture), leaving out the rating frames and the day and time frames that a
// version 4 tag folds into its recording time.
std::multiset<std::string> FrameTexts(std::string_view TagBytes);

// TagLib over the ID3v2 tag's bytes alone.
std::unique_ptr<TTagBackend> OpenWithTagLib(std::string_view TagBytes);
