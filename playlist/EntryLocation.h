#pragma once
// Turning the names lists hold into names the player can open: relative names against the
// list's folder, Windows separators into '/', file:// URLs into paths.
#include <string>
#include <string_view>

// The folder part of a path, without the final '/'; "." for a bare name.
std::string FolderOf(std::string_view Path);
// Drops "." segments and folds "name/.." pairs, without looking at the disk.
std::string NormalisePath(std::string_view Path);
// %XX escapes decoded; a '%' not followed by two hex digits stays as it is.
std::string PercentDecode(std::string_view Text);
// "scheme:" followed by "//", as in http://host/x; a drive letter ("C:\") is not one.
bool HasUrlScheme(std::string_view Text);
// The local path of a file: URL ("file:///a%20b" gives "/a b"), or empty when it is not one.
std::string FileUrlPath(std::string_view Url);
// Not empty and free of NUL characters, which no file name holds.
bool CanBeName(std::string_view Entry);
// The name an entry of a list in ListFolder stands for. CD track names ("D:\Track03.cda") and
// URLs other than file: stay unchanged; a Windows drive path keeps its drive with '/' for '\'.
std::string ResolveEntryLocation(std::string_view Entry, std::string_view ListFolder);
