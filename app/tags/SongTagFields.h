#pragma once
// The tag fields the player shows, read from a song file's tag.
#include <string>

#include "control/SongTags.h"

// A file without a readable tag still plays: its fields stay empty and the answer is true.
bool ReadSongTagFields(const std::string& FileName, TSongTags& Tags);
