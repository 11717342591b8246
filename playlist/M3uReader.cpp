/*
 * Reads a list line by line, keeping EXTINF details in a pending entry until the next song line
 * takes them.
 */
#include "playlist/M3uReader.h"

#include <charconv>

#include "platform/text/TextEncoding.h"
#include "playlist/EntryLocation.h"
#include "playlist/TextLines.h"

namespace {

// "#EXTINF:123,Artist - Title" or with attributes "#EXTINF:-1 tvg-id="x",Title".
void ReadExtInf(std::string_view Info, TPlayListEntry& Entry) {
  Info = TrimBlanks(Info);
  int seconds = UnknownLength;
  // The length is the leading integer, and "-1" or text with no number gives UnknownLength.
  // "123,Artist - Title" gives 123 and the title "Artist - Title".
  const auto [end, error] = std::from_chars(Info.data(), Info.data() + Info.size(), seconds);
  Entry.LengthSeconds = error == std::errc() && seconds >= 0 ? seconds : UnknownLength;
  const size_t comma = Info.find(',');
  Entry.Title = comma == std::string_view::npos ? "" : std::string(TrimBlanks(Info.substr(comma + 1)));
}

bool StartsWithNoCase(std::string_view Text, std::string_view Prefix) {
  return Text.size() >= Prefix.size() && LowerAscii(Text.substr(0, Prefix.size())) == LowerAscii(Prefix);
}

}  // namespace

TPlayListRead ParseM3u(std::string_view Bytes, std::string_view ListFolder) {
  TPlayListRead read;
  // Never set to false, so a file without songs reads as an empty list.
  read.Ok = true;
  TPlayListEntry pending;
  for (const std::string& raw : SplitTextLines(DecodeTextWithBom(Bytes))) {
    const std::string_view line = TrimBlanks(raw);
    if (!CanBeName(line)) continue;
    if (line.front() == '#') {
      // A second EXTINF before the song overwrites the first.
      if (StartsWithNoCase(line, "#EXTINF:")) ReadExtInf(line.substr(8), pending);
      continue;
    }
    pending.Location = ResolveEntryLocation(line, ListFolder);
    read.Entries.push_back(std::move(pending));
    // The reset keeps details from reaching a later song, so an EXTINF after the last song is
    // dropped.
    pending = TPlayListEntry();
  }
  return read;
}
