/*
 * Decodes a PLS list and keeps only the key=value lines inside a "[playlist]" section. Each
 * numbered key is split into a field and a number. The value is stored in a map keyed by that
 * number, so songs come out in ascending number order and a later line overwrites an earlier one.
 * After the last line, songs whose File fails CanBeName are skipped. The rest are resolved against
 * the list's folder.
 */
#include "playlist/PlsReader.h"

#include <charconv>
#include <map>

#include "platform/text/TextEncoding.h"
#include "playlist/EntryLocation.h"
#include "playlist/TextLines.h"

namespace {

struct TPlsFields {
  std::string File;
  std::string Title;
  int Length = UnknownLength;
};

// "file12" gives field "file" and number 12; false for keys of another shape.
bool SplitNumberedKey(const std::string& Key, std::string& Field, int& Number) {
  const size_t digits = Key.find_first_of("0123456789");
  // digits == 0 rejects keys such as "12", which have no field part in front of the number.
  if (digits == std::string::npos || digits == 0) return false;
  const char* end = Key.data() + Key.size();
  const auto [stop, error] = std::from_chars(Key.data() + digits, end, Number);
  // stop != end rejects trailing text, as in "file1a"; from_chars also fails on numbers too large
  // for int.
  if (error != std::errc() || stop != end || Number < 0) return false;
  Field = Key.substr(0, digits);
  return true;
}

void Store(std::map<int, TPlsFields>& Songs, const std::string& Key, std::string_view Value) {
  std::string field;
  int number = 0;
  if (!SplitNumberedKey(Key, field, number)) return;
  if (field == "file") {
    Songs[number].File = std::string(Value);
  } else if (field == "title") {
    Songs[number].Title = std::string(Value);
  } else if (field == "length") {
    int seconds = UnknownLength;
    const auto [stop, error] = std::from_chars(Value.data(), Value.data() + Value.size(), seconds);
    // "abc" or "-5" gives UnknownLength; "180s" gives 180, because the stop position is not
    // checked here.
    Songs[number].Length = error == std::errc() && seconds >= 0 ? seconds : UnknownLength;
  }
}

}  // namespace

TPlayListRead ParsePls(std::string_view Bytes, std::string_view ListFolder) {
  TPlayListRead read;
  std::map<int, TPlsFields> songs;
  bool inPlaylist = false;
  bool sawPlaylist = false;
  bool sawText = false;
  for (const std::string& raw : SplitTextLines(DecodeTextWithBom(Bytes))) {
    const std::string_view line = TrimBlanks(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    sawText = true;
    if (line.front() == '[') {
      // Any other section header ends the playlist section, and a later "[playlist]" opens it
      // again.
      inPlaylist = LowerAscii(line) == "[playlist]";
      sawPlaylist = sawPlaylist || inPlaylist;
      continue;
    }
    const size_t equals = line.find('=');
    if (!inPlaylist || equals == std::string_view::npos) continue;
    Store(songs, LowerAscii(TrimBlanks(line.substr(0, equals))), TrimBlanks(line.substr(equals + 1)));
  }
  // A file holding only blank or comment lines leaves sawText false and gives an empty list, not
  // an error.
  if (sawText && !sawPlaylist) {
    read.Error = "The file is not a PLS play list: it has no [playlist] section.";
    return read;
  }
  read.Ok = true;
  for (const auto& [number, song] : songs) {
    if (!CanBeName(song.File)) continue;
    read.Entries.push_back({ResolveEntryLocation(song.File, ListFolder), song.Title, "", song.Length});
  }
  return read;
}
