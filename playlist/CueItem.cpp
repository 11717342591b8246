/*
 * Turns a parsed cue sheet into playlist items named "<sheet path>#<n>", and turns such an item
 * back into an audio file and a frame range. PlayableTracks decides which tracks become items and
 * which number each one carries. EndOf then bounds each track by the next INDEX 01 in the same
 * file. CueSheetEntries and CueTrackRange both filter through PlayableTracks and IsEmptyStretch,
 * so every name that is listed is found again by the same rules. ResolveCueItem reads and parses
 * the sheet anew on each call.
 */
#include "playlist/CueItem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <charconv>
#include <set>

#include "platform/fs/AtomicFile.h"
#include "playlist/EntryLocation.h"
#include "playlist/TextLines.h"

namespace {

struct TPlayableTrack {
  size_t Index;       // in Sheet.Tracks
  int ItemNumber;     // what follows '#' in its item name
};

// True at the first TRACK number seen twice: the numbers 1, 2, 1 give true, and 1, 2, 3 give
// false.
bool NumbersRepeat(const TCueSheet& Sheet) {
  std::set<int> numbers;
  for (const TCueTrack& track : Sheet.Tracks)
    if (!numbers.insert(track.Number).second) return true;
  return false;
}

// The tracks that become items, in sheet order. An item is named by its TRACK number; sheets
// that number the tracks of each FILE from 1 again, against the format, name every track by
// its place among the sheet's TRACK lines instead, so that no song is lost.
std::vector<TPlayableTrack> PlayableTracks(const TCueSheet& Sheet) {
  // Chosen once for the whole sheet, so one repeated number switches every track to its place. Two
  // FILEs that each hold TRACK 01 and 02 give items #1 to #4.
  const bool byPlace = NumbersRepeat(Sheet);
  std::vector<TPlayableTrack> playable;
  for (size_t i = 0; i < Sheet.Tracks.size(); ++i) {
    const TCueTrack& track = Sheet.Tracks[i];
    // The place counts every TRACK line, including data tracks and tracks without INDEX 01, so
    // item numbers can have gaps.
    const int number = byPlace ? static_cast<int>(i + 1) : track.Number;
    // The parser keeps TRACK numbers within 1..99, so only places above 99 are dropped here;
    // ParseCueItemName would refuse their names anyway.
    if (!track.IsAudio || !track.Index01 || number > 99) continue;
    playable.push_back({i, number});
  }
  return playable;
}

// The start of the next track that plays from the same file, or CueToFileEnd.
long EndOf(const TCueSheet& Sheet, size_t Track) {
  const TCueTrack& track = Sheet.Tracks[Track];
  // Tracks without INDEX 01 are passed over. The first later track that has one decides, whatever
  // its type; if it lies in another file, this track plays to the end of its own.
  for (size_t next = Track + 1; next < Sheet.Tracks.size(); ++next) {
    const TCueTrack& later = Sheet.Tracks[next];
    if (!later.Index01) continue;
    return later.FileIndex == track.FileIndex ? *later.Index01 : CueToFileEnd;
  }
  return CueToFileEnd;
}

bool IsEmptyStretch(const TCueSheet& Sheet, size_t Track) {
  const long end = EndOf(Sheet, Track);
  // A track whose next start is at or before its own has nothing to play, for example two tracks
  // both at 00:00:00.
  return end != CueToFileEnd && end <= *Sheet.Tracks[Track].Index01;
}

std::optional<size_t> FindTrack(const TCueSheet& Sheet, int Number) {
  for (const TPlayableTrack& track : PlayableTracks(Sheet))
    if (track.ItemNumber == Number && !IsEmptyStretch(Sheet, track.Index)) return track.Index;
  return std::nullopt;
}

TCueTrackRange RangeOf(const TCueSheet& Sheet, std::string_view CuePath, size_t Track) {
  const TCueTrack& track = Sheet.Tracks[Track];
  TCueTrackRange range;
  // The FILE name is resolved like a list entry, against the sheet's folder.
  range.AudioPath = ResolveEntryLocation(Sheet.Files[track.FileIndex], FolderOf(CuePath));
  range.StartFrame = *track.Index01;
  range.EndFrame = EndOf(Sheet, Track);
  range.Title = track.Title;
  range.Performer = track.Performer.empty() ? track.AlbumPerformer : track.Performer;
  return range;
}

bool Exists(const std::string& Path) {
  struct stat info{};
  return ::stat(Path.c_str(), &info) == 0;
}

// Sheets written on Windows often name "Album.WAV" for "album.wav".
std::string ExistingCaseOf(const std::string& Path) {
  if (Exists(Path)) return Path;
  const std::string folder = FolderOf(Path);
  // With no '/' in Path, npos + 1 wraps to 0, so the whole Path is the name and FolderOf gives
  // ".".
  const std::string wanted = LowerAscii(Path.substr(Path.find_last_of('/') + 1));
  std::string found = Path;
  // The first directory entry that matches in any letter case wins. When the folder cannot be
  // opened or nothing matches, Path comes back unchanged.
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (LowerAscii(entry->d_name) == wanted) {
        found = folder + "/" + entry->d_name;
        break;
      }
    }
    ::closedir(dir);
  }
  return found;
}

}  // namespace

std::string CueItemName(std::string_view CuePath, int Track) {
  return std::string(CuePath) + "#" + std::to_string(Track);
}

std::optional<TCueItemName> ParseCueItemName(std::string_view Item) {
  const size_t hash = Item.rfind('#');
  // A hash at 4 or later leaves room for the four characters of ".cue" checked below.
  if (hash == std::string_view::npos || hash < 4) return std::nullopt;
  const std::string_view path = Item.substr(0, hash);
  const std::string_view number = Item.substr(hash + 1);
  if (LowerAscii(path.substr(path.size() - 4)) != ".cue") return std::nullopt;
  // One or two digits only: "03" gives 3, while "+3" and "100" are refused.
  if (number.empty() || number.size() > 2 || number.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int track = 0;
  std::from_chars(number.data(), number.data() + number.size(), track);
  // "0" and "00" are refused here; from_chars cannot fail after the digit check.
  if (track < 1 || track > 99) return std::nullopt;
  return TCueItemName{std::string(path), track};
}

std::vector<TPlayListEntry> CueSheetEntries(const TCueSheet& Sheet, std::string_view CuePath) {
  std::vector<TPlayListEntry> entries;
  for (const TPlayableTrack& track : PlayableTracks(Sheet)) {
    if (IsEmptyStretch(Sheet, track.Index)) continue;
    const TCueTrackRange range = RangeOf(Sheet, CuePath, track.Index);
    TPlayListEntry entry;
    entry.Location = CueItemName(CuePath, track.ItemNumber);
    entry.Title = range.Title;
    entry.Artist = range.Performer;
    // The length rounds to the nearest second by adding 37 frames before dividing: 15038 frames
    // give (15038 + 37) / 75 = 201. A track that plays to its file's end keeps the entry's default
    // length.
    if (range.EndFrame != CueToFileEnd)
      entry.LengthSeconds = static_cast<int>((range.EndFrame - range.StartFrame + CueFramesPerSecond / 2) /
                                             CueFramesPerSecond);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<TCueTrackRange> CueTrackRange(const TCueSheet& Sheet, std::string_view CuePath, int Track) {
  const std::optional<size_t> index = FindTrack(Sheet, Track);
  if (!index) return std::nullopt;
  return RangeOf(Sheet, CuePath, *index);
}

TCueItemResult ResolveCueItem(std::string_view Item) {
  TCueItemResult result;
  const std::optional<TCueItemName> name = ParseCueItemName(Item);
  if (!name) {
    result.Error = std::string(Item) + " is not a cue sheet track.";
    return result;
  }
  const std::optional<std::string> bytes = ReadWholeFile(name->CuePath);
  if (!bytes) {
    result.Error = "Cannot read the cue sheet " + name->CuePath + ".";
    return result;
  }
  const std::optional<TCueSheet> sheet = ParseCueSheet(*bytes);
  const std::optional<TCueTrackRange> range = sheet ? CueTrackRange(*sheet, name->CuePath, name->Track)
                                                    : std::nullopt;
  if (!range) {
    result.Error = "The cue sheet " + name->CuePath + " has no track " + std::to_string(name->Track) + " to play.";
    return result;
  }
  result.Ok = true;
  result.Range = *range;
  // Only here is the audio name matched against the disk; CueTrackRange keeps the sheet's
  // spelling.
  result.Range.AudioPath = ExistingCaseOf(range->AudioPath);
  return result;
}

// CuePath becomes the front of every item name, and ResolveCueItem later reads the sheet from it.
TPlayListRead ParseCuePlayList(std::string_view Bytes, std::string_view CuePath) {
  TPlayListRead read;
  const std::optional<TCueSheet> sheet = ParseCueSheet(Bytes);
  if (!sheet) {
    read.Error = "The file is not a cue sheet: it names no audio file or no track.";
    return read;
  }
  read.Ok = true;
  read.Entries = CueSheetEntries(*sheet, CuePath);
  return read;
}
