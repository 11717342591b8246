/*
 * Splits text at CR, LF or CR LF, trims blanks and tabs, and folds ASCII case; the list readers
 * share these helpers.
 */
#include "playlist/TextLines.h"

std::vector<std::string> SplitTextLines(std::string_view Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < Text.size()) {
    const size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(Text.substr(start));
      break;
    }
    lines.emplace_back(Text.substr(start, end - start));
    start = end + 1;
    // A CR directly followed by LF is one line end: "a\r\n\r\nb" gives "a", "" and "b".
    if (Text[end] == '\r' && start < Text.size() && Text[start] == '\n') ++start;
  }
  return lines;
}

std::string_view TrimBlanks(std::string_view Text) {
  const size_t first = Text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = Text.find_last_not_of(" \t");
  return Text.substr(first, last - first + 1);
}

std::string LowerAscii(std::string_view Text) {
  std::string out(Text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
