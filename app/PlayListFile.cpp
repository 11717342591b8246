/*
 * Converts between a playlist's items and its file bytes. Splitting accepts CR LF, CR or LF, and
 * joining puts CR LF after every item. Reading and writing wrap the platform file helpers and turn
 * their failures into EPlayListFileError.
 */
#include "app/PlayListFile.h"

#include "platform/fs/AtomicFile.h"
#include "platform/text/TextEncoding.h"

std::vector<std::string> SplitPlayListText(std::string_view Text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < Text.size()) {
    const size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      items.emplace_back(Text.substr(start));
      break;
    }
    items.emplace_back(Text.substr(start, end - start));
    start = end + 1;
    // A CR followed directly by LF is one line end, so "a\r\nb" gives two items rather than an
    // empty one between them.
    if (Text[end] == '\r' && start < Text.size() && Text[start] == '\n') ++start;
  }
  return items;
}

std::string JoinPlayListText(const std::vector<std::string>& Items) {
  size_t size = 0;
  // Each item plus its two-byte CR LF, so the text is allocated only once.
  for (const std::string& item : Items) size += item.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& item : Items) {
    text += item;
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> ReadPlayListFile(const std::string& FileName) {
  const std::optional<std::string> bytes = ReadWholeFile(FileName);
  if (!bytes) throw EPlayListFileError("Cannot open file \"" + FileName + "\"");
  return SplitPlayListText(DecodeTextFile(*bytes));
}

void WritePlayListFile(const std::string& FileName, const std::vector<std::string>& Items) {
  std::string error;
  if (!WriteFileAtomically(FileName, JoinPlayListText(Items), &error))
    throw EPlayListFileError("Cannot save the play list: " + error);
}
