// libFuzzer entry for one reader of other programs' play lists, chosen when the harness is
// built (TARQ_FUZZ_LIST = M3u, Pls, Xspf or Cue), so that each gets seeds of its own kind. A
// cue sheet also goes through the parser the player uses for the tracks of one audio file.
#include <cstdint>
#include <string_view>

#include "playlist/CueItem.h"
#include "playlist/CueSheetParser.h"
#include "playlist/PlayListReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  constexpr TPlayListFormat format = TPlayListFormat::TARQ_FUZZ_LIST;
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  const TPlayListRead read = ParsePlayList(format, bytes, "/music/lists/fuzz.list");
  volatile size_t sink = read.Entries.size() + read.Error.size();
  if constexpr (format == TPlayListFormat::Cue) {
    if (const auto sheet = ParseCueSheet(bytes)) sink = sink + sheet->Tracks.size();
    sink = sink + ParseCuePlayList(bytes, "/music/album.cue").Entries.size();
  }
  (void)sink;
  return 0;
}
