#pragma once
// M3U and M3U8 lists. Lines starting with '#' are comments, never songs: "#EXTINF:length,title"
// names the song on the next line, every other comment ("#EXTM3U", "# notes") is skipped, as
// are blank lines. M3U8 is UTF-8; M3U is UTF-8 when it reads as such and Windows-1252
// otherwise; either may start with a UTF-8 or UTF-16 byte-order mark.
#include <string_view>

#include "playlist/PlayListEntry.h"

// Bytes is the whole file; ListFolder is the folder relative names are taken from.
TPlayListRead ParseM3u(std::string_view Bytes, std::string_view ListFolder);
