/*
 * Prints one line per item of a play list. The player's own list format gives only item names,
 * while other formats give entries that may carry a title and a length. Describe picks the title
 * and length for each item. Cue tracks go through the cue resolver. Other items take what their
 * entry says, then the audio file's own length when the file can be read.
 */
#include "tools/render/ListItems.h"

#include <optional>

#include "playlist/CueItem.h"
#include "playlist/PlayListFile.h"
#include "playlist/PlayListReader.h"
#include "sources/AudioFile.h"

namespace {

struct TListed {
  std::string Title;
  std::optional<int64_t> LengthMs;
};

// A cue track knows its stretch only up to the file's end, which the audio file tells.
TListed DescribeCueItem(const std::string& Item) {
  const TCueItemResult cue = ResolveCueItem(Item);
  if (!cue.Ok) return {};
  TListed listed{cue.Range.Title, std::nullopt};
  const int64_t startMs = cue.Range.StartFrame * 1000 / CueFramesPerSecond;
  if (cue.Range.EndFrame != CueToFileEnd) {
    listed.LengthMs = (cue.Range.EndFrame - cue.Range.StartFrame) * 1000 / CueFramesPerSecond;
  } else if (TMMAudioFileInfo info; GetAudioFileInfo(cue.Range.AudioPath, info)) {
    // A track running to the file's end lasts the file's length minus its start, floored at 0 when
    // the start lies past the end.
    listed.LengthMs = std::max<int64_t>(info.Length - startMs, 0);
  }
  return listed;
}

TListed Describe(const std::string& Item, const TPlayListEntry* Entry) {
  if (ParseCueItemName(Item)) return DescribeCueItem(Item);
  TListed listed;
  if (Entry != nullptr) {
    listed.Title = Entry->Title;
    if (Entry->LengthSeconds != UnknownLength) listed.LengthMs = int64_t{Entry->LengthSeconds} * 1000;
  }
  // A length read from the audio file overrides the one the list gave.
  if (TMMAudioFileInfo info; GetAudioFileInfo(Item, info)) listed.LengthMs = info.Length;
  return listed;
}

void Print(const std::string& Item, const TListed& Listed, std::ostream& Out) {
  Out << Item << '\t' << Listed.Title << '\t';
  if (Listed.LengthMs) Out << *Listed.LengthMs;
  Out << '\n';
}

}  // namespace

void ListPlayList(const std::string& Path, std::ostream& Out) {
  if (IsOwnPlayListFormat(Path)) {
    for (const std::string& item : ReadPlayListFile(Path)) Print(item, Describe(item, nullptr), Out);
    return;
  }
  const TPlayListRead read = ReadPlayList(Path);
  if (!read.Ok) throw EPlayListFileError(read.Error);
  for (const TPlayListEntry& entry : read.Entries) Print(entry.Location, Describe(entry.Location, &entry), Out);
}
