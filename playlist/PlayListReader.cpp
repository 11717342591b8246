/*
 * Picks a list reader by file extension and passes it the whole file along with the list's
 * absolute path. ReadPlayList reads the bytes, makes the path absolute and calls ParsePlayList,
 * which dispatches to the M3U, PLS, XSPF or cue sheet parser. M3U and PLS get the list's folder;
 * XSPF and cue sheets get the path itself. A parser's error comes back prefixed with the path as
 * the caller gave it.
 */
#include "playlist/PlayListReader.h"

#include <unistd.h>

#include <optional>

#include "platform/fs/AtomicFile.h"
#include "playlist/CueItem.h"
#include "playlist/EntryLocation.h"
#include "playlist/M3uReader.h"
#include "playlist/PlsReader.h"
#include "playlist/TextLines.h"
#include "playlist/XspfReader.h"

namespace {

std::string AbsolutePath(const std::string& Path) {
  if (!Path.empty() && Path.front() == '/') return NormalisePath(Path);
  // When getcwd fails, for instance because the folder name does not fit the 4096 bytes, the
  // relative path is returned unchanged.
  std::string folder(4096, '\0');
  if (::getcwd(folder.data(), folder.size()) == nullptr) return Path;
  // c_str stops at the zero that getcwd writes, so the unused rest of the buffer is dropped.
  return NormalisePath(std::string(folder.c_str()) + "/" + Path);
}

}  // namespace

TPlayListFormat PlayListFormatOf(std::string_view FileName) {
  const size_t dot = FileName.rfind('.');
  // A dot that belongs to a folder name, as in "/music.d/list", is no extension: a '/' after the
  // last dot gives Unknown.
  if (dot == std::string_view::npos || FileName.find('/', dot) != std::string_view::npos)
    return TPlayListFormat::Unknown;
  const std::string extension = LowerAscii(FileName.substr(dot));
  if (extension == ".m3u" || extension == ".m3u8") return TPlayListFormat::M3u;
  if (extension == ".pls") return TPlayListFormat::Pls;
  if (extension == ".xspf") return TPlayListFormat::Xspf;
  if (extension == ".cue") return TPlayListFormat::Cue;
  return TPlayListFormat::Unknown;
}

TPlayListRead ParsePlayList(TPlayListFormat Format, std::string_view Bytes, std::string_view ListPath) {
  switch (Format) {
    case TPlayListFormat::M3u: return ParseM3u(Bytes, FolderOf(ListPath));
    case TPlayListFormat::Pls: return ParsePls(Bytes, FolderOf(ListPath));
    case TPlayListFormat::Xspf: return ParseXspf(Bytes, ListPath);
    case TPlayListFormat::Cue: return ParseCuePlayList(Bytes, ListPath);
    case TPlayListFormat::Unknown: break;
  }
  TPlayListRead read;
  read.Error = "The file is not a play list the player can read.";
  return read;
}

TPlayListRead ReadPlayList(const std::string& Path) {
  const TPlayListFormat format = PlayListFormatOf(Path);
  const std::optional<std::string> bytes = ReadWholeFile(Path);
  if (!bytes) {
    TPlayListRead read;
    read.Error = "Cannot open file \"" + Path + "\"";
    return read;
  }
  // The format is not checked before reading, so for a missing file the open error wins; an
  // Unknown format that is readable gets ParsePlayList's not-a-play-list error.
  TPlayListRead read = ParsePlayList(format, *bytes, AbsolutePath(Path));
  if (!read.Ok) read.Error = Path + ": " + read.Error;
  return read;
}
