#pragma once
// Reading a song's tag and saving the player's ratings into it (and, for the container formats,
// its title and artist). FLAC, Ogg, MP4, APE, WavPack, WMA and AIFF files (known by their first
// bytes) go through the container reader of ContainerTags.h; a cue sheet track shows its audio file's tag with the sheet's title and
// performer. For MPEG files: the song's ID3 tag. ID3v1, v2.2 and v2.3 tags
// go through id3lib; v2.4 tags, and any tag whose frames id3lib does not all understand, go
// through TagLib. A save rewrites only the ID3v2 tag at the front: every other frame is kept,
// the bytes after the tag (the audio, an ID3v1 tag, anything else) are copied unchanged, and the
// new file replaces the old one only when it is completely written.
#include <functional>
#include <optional>
#include <string>

#include "app/tags/Ratings.h"

struct TSongTag {
  // What the player's song display shows.
  std::optional<std::string> Title;     // "TIT2"
  std::optional<std::string> Comment;   // the first "COMM"
  std::optional<std::string> Lyrics;    // the first "USLT"
  bool HasPicture = false;              // the first "APIC"
  std::string PictureData;              // the picture file's bytes
  std::string PictureMime;              // as stored ("image/jpeg", or "JPG" in old tags)
  int PictureType = 0;                  // the ID3 picture type (3 = front cover)
  // What the detail window shows.
  std::string ArtistName;               // "TPE1"
  std::string ArtistEmail;              // "TXXX" described "Artist Email"
  std::string ArtistURL;                // "WOAR"
  std::string ArtistBuyURL;             // "WCOM"
  TRatings Ratings{NoRating, NoRating, NoRating, NoRating};
  // Read for every format, not shown yet.
  std::string Album;
  int Year = 0;                         // 0 when the tag gives none
  std::string Genre;
};

struct TSongTagResult {
  bool Ok = false;      // false: the file could not be read; Error says why
  std::string Error;
  TSongTag Tag;         // empty fields for a file without a tag
};

// All text is UTF-8.
TSongTagResult ReadSongTag(const std::string& FileName);

// Saves the four ratings as "TXXX" frames, exactly one per description. Returns an empty text on
// success, otherwise the reason, and then the file is unchanged.
std::string SaveSongRatings(const std::string& FileName, const TRatings& Ratings);

// What a save changes; a field that is not given stays as it is in the tag.
struct TSongFields {
  std::optional<std::string> Title;
  std::optional<std::string> Artist;
  std::optional<TRatings> Ratings;
};

// Title, artist and ratings, each when given. Every container format takes all three; an MPEG
// file only the ratings (as SaveSongRatings). Errors and guarantees as SaveSongRatings.
std::string SaveSongFields(const std::string& FileName, const TSongFields& Fields);
// Whether SaveSongFields takes a title and an artist for the file: a whole file (not a cue sheet
// track) in one of the container formats.
bool SavesTitleAndArtist(const std::string& FileName);

// The player says which file it is playing; that file is never rewritten while it plays.
void SetPlayingFileQuery(std::function<bool(const std::string& FileName)> IsPlaying);
