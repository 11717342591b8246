#pragma once
// Playlist files: one item per line, no header, no count, no comments. Lines are written with
// CR LF and read at CR LF, CR or LF. M3U lists are read the same way, so their comment lines
// become items as they stand. Text that is not valid UTF-8 is read as Windows-1252.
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
void WritePlayListFile(const std::string& FileName, const std::vector<std::string>& Items);
