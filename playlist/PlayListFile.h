#pragma once
// The player's own playlist files: one item per line, no header, no count, no comments. Lines
// are written with CR LF and read at CR LF, CR or LF. Text that is not valid UTF-8 is read as
// Windows-1252. Lists of other programs (M3U, M3U8, PLS, XSPF, cue sheets) go through their own
// readers, which take comments as comments and resolve relative names against the list.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class EPlayListFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every line, empty ones included; a final line end adds no empty item.
std::vector<std::string> SplitPlayListText(std::string_view Text);
std::string JoinPlayListText(const std::vector<std::string>& Items);

// Throw EPlayListFileError, naming the file, when it cannot be read or written. A write goes to
// a temporary file that replaces the list only when complete.
std::vector<std::string> ReadPlayListFile(const std::string& FileName);
// The items of any list the player opens: other programs' lists by their extension, every
// other name (".pl", undo files) as the player's own list.
std::vector<std::string> ReadAnyPlayList(const std::string& FileName);
// Whether a list of this name is read as the player's own list, so that writing the list back
// to it in that format loses nothing.
bool IsOwnPlayListFormat(const std::string& FileName);
void WritePlayListFile(const std::string& FileName, const std::vector<std::string>& Items);
