/*
 * Reads and writes the player's own one-item-per-line lists, and sends every other kind of list to
 * the format readers. ReadAnyPlayList asks PlayListFormatOf about the name. Unknown means the
 * player's own format, which is read with ReadWholeFile, decoded and split into lines. A known
 * extension goes to ReadPlayList, and only each entry's Location is kept. Writing joins the items
 * with CR LF and hands the text to WriteFileAtomically. A failure at any step is thrown as
 * EPlayListFileError.
 */
#include "playlist/PlayListFile.h"

#include "platform/fs/AtomicFile.h"
#include "platform/text/TextEncoding.h"
#include "playlist/PlayListReader.h"
#include "playlist/TextLines.h"

namespace {

constexpr const char* kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::vector<std::string> SplitPlayListText(std::string_view Text) { return SplitTextLines(Text); }

std::string JoinPlayListText(const std::vector<std::string>& Items) {
  size_t size = 0;
  // Two bytes per item for the CR LF; the extra three reserved below leave room for a leading
  // mark.
  for (const std::string& item : Items) size += item.size() + 2;
  std::string text;
  text.reserve(size + 3);
  // A reader drops one byte order mark at the start; a first item that begins with that
  // character would lose it, so it gets a mark of its own in front.
  if (!Items.empty() && Items[0].rfind(kUtf8ByteOrderMark, 0) == 0) text += kUtf8ByteOrderMark;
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

bool IsOwnPlayListFormat(const std::string& FileName) {
  // Unknown covers ".pl" and also any name without an extension, or with a dot only in a folder
  // name.
  return PlayListFormatOf(FileName) == TPlayListFormat::Unknown;
}

std::vector<std::string> ReadAnyPlayList(const std::string& FileName) {
  if (IsOwnPlayListFormat(FileName)) return ReadPlayListFile(FileName);
  const TPlayListRead read = ReadPlayList(FileName);
  if (!read.Ok) throw EPlayListFileError(read.Error);
  std::vector<std::string> items;
  items.reserve(read.Entries.size());
  // Titles, artists and lengths are dropped, because the player's own list form holds only
  // locations.
  for (const TPlayListEntry& entry : read.Entries) items.push_back(entry.Location);
  return items;
}

void WritePlayListFile(const std::string& FileName, const std::vector<std::string>& Items) {
  std::string error;
  if (!WriteFileAtomically(FileName, JoinPlayListText(Items), &error))
    throw EPlayListFileError("Cannot save the play list: " + error);
}
