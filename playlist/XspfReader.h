#pragma once
// XSPF lists (XML). Each <track> gives its first <location>, resolved against the xml:base
// attributes around it and the list's own address; <title>, <creator> and <duration>
// (milliseconds) describe it. Tracks without a location are skipped.
#include <string_view>

#include "playlist/PlayListEntry.h"

// ListPath is the list file's absolute path: the base of relative locations. Text that is not
// well-formed XML or not a playlist is an error naming the line.
TPlayListRead ParseXspf(std::string_view Bytes, std::string_view ListPath);
