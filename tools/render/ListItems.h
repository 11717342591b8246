#pragma once
// tarq-render --list: the songs a play list resolves to, one a line, for scripts and tests.
#include <ostream>
#include <string>

// Each line: the item (a resolved path or a cue track "<sheet>#<n>"), a tab, its title, a tab,
// its length in milliseconds; title and length are empty where neither the list nor the file
// says. Raises EPlayListFileError when the list cannot be read.
void ListPlayList(const std::string& Path, std::ostream& Out);
