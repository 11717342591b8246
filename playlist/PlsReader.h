#pragma once
// PLS lists: an INI-like "[playlist]" section with FileN, TitleN and LengthN keys. Keys are
// matched without regard to case; when a key repeats, the last value counts; songs come in the
// order of their numbers, whatever order the lines have; NumberOfEntries is not trusted.
#include <string_view>

#include "playlist/PlayListEntry.h"

// An empty file is an empty list; text without a "[playlist]" section is an error.
TPlayListRead ParsePls(std::string_view Bytes, std::string_view ListFolder);
