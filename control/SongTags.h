#pragma once
// The tag fields the player window shows for a song.
#include <functional>
#include <string>

struct TSongTags {
  bool HasTitle = false;
  std::string Title;
  bool HasPicture = false;
  std::string Picture;  // the picture frame's binary data
  std::string Comment;
  std::string Lyrics;
  std::string Artist;
  std::string Album;
};

// Fills Tags from the file's tag; false when no tag object could be made for the file.
using TSongTagReader = std::function<bool(const std::string& FileName, TSongTags& Tags)>;
