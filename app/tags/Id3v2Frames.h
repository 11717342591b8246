#pragma once
// The frames of an ID3v2 tag as TagLib holds it, for MP3 files and for the ID3v2 chunk of AIFF
// files alike.
#include "app/tags/SongTag.h"

namespace TagLib::ID3v2 {
class Tag;
}

// Fills what is still empty in Song from the tag's frames: title, artist, album, year, genre,
// comment, lyrics, picture, the artist's addresses and the ratings.
void FillFromId3v2Tag(const TagLib::ID3v2::Tag& Tag, TSongTag& Song);
// Drops every rating frame and adds one per rating.
void ReplaceId3v2Ratings(TagLib::ID3v2::Tag& Tag, const TRatings& Ratings);
