#pragma once
// Reading any play list the player understands other than its own ".pl" lists, chosen by the
// file's extension.
#include <string>
#include <string_view>

#include "playlist/PlayListEntry.h"

enum class TPlayListFormat { Unknown, M3u, Pls, Xspf, Cue };

// ".m3u", ".m3u8", ".pls", ".xspf", ".cue", in any letter case; Unknown for anything else,
// the player's own ".pl" lists included.
TPlayListFormat PlayListFormatOf(std::string_view FileName);

// Bytes is the whole file and ListPath its absolute path, which relative names resolve against.
// The entry for fuzzing: no file is touched.
TPlayListRead ParsePlayList(TPlayListFormat Format, std::string_view Bytes, std::string_view ListPath);

// Reads the file at Path (made absolute against the current folder when relative).
TPlayListRead ReadPlayList(const std::string& Path);
