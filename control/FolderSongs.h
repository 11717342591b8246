#pragma once
// The songs below a folder, as a dropped or opened folder adds them.
#include <string>
#include <string_view>
#include <vector>

// Names compared as people read them: runs of digits by their value ("track 2" before
// "track 10"), letters without regard to case; byte order settles what is left.
bool NaturalLess(std::string_view Left, std::string_view Right);

// Every wave, MPEG and codec file below Folder, each folder's entries in natural order, its
// subfolders walked where they fall in that order. Hidden files and folders (a leading '.')
// are skipped; a symbolic link to a folder is followed once, never into a folder already on
// the way down, so link loops end. Play lists and CD track files are not songs here.
std::vector<std::string> SongsInFolder(const std::string& Folder);

bool IsFolder(const std::string& Name);
