#pragma once
// File-name services of the file I/O layer: full paths, existence, deletion, temporary names.
#include <string>

// The absolute, normalised form of Name (relative names are taken from the current
// directory); the file need not exist. Empty for an empty name.
std::string mmioFullPathName(const std::string& Name);
// True for an existing regular file.
bool mmioFileExists(const std::string& Name);
bool mmioDeleteFile(const std::string& Name);
// Renames, replacing an existing target.
bool mmioRenameFile(const std::string& From, const std::string& To);
// A name "<Directory>/<Prefix><hex>.tmp" that no file has yet; Unique picks the starting number.
// The file is created to reserve the name and left in place. Empty on failure.
std::string mmioTempFileName(const std::string& Directory, const std::string& Prefix, unsigned Unique);
// The system's temporary directory ($TMPDIR or /tmp).
std::string mmioTempDirectory();
// Free bytes on the file system holding Path (a file or a directory); -1 if unknown.
long long mmioFreeDiskSpace(const std::string& Path);
