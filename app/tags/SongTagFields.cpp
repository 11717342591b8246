/*
 * Copies the song's tag, as ReadSongTag reads it, into the player's display fields. A file that
 * cannot be read leaves every field of Tags as it was and still answers true.
 */
#include "app/tags/SongTagFields.h"

#include "app/tags/SongTag.h"

bool ReadSongTagFields(const std::string& FileName, TSongTags& Tags) {
  const TSongTagResult Read = ReadSongTag(FileName);
  if (!Read.Ok) return true;
  Tags.HasTitle = Read.Tag.Title.has_value();
  Tags.Title = Read.Tag.Title.value_or("");
  Tags.HasPicture = Read.Tag.HasPicture;
  Tags.Picture = Read.Tag.PictureData;
  Tags.Comment = Read.Tag.Comment.value_or("");
  Tags.Lyrics = Read.Tag.Lyrics.value_or("");
  Tags.Artist = Read.Tag.ArtistName;
  Tags.Album = Read.Tag.Album;
  return true;
}
