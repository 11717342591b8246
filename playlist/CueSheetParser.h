#pragma once
// The text of a cue sheet: the files it names and the tracks each holds. Times are in CD
// frames (1/75 s). Lines the parser does not know (REM, CATALOG, ISRC, FLAGS, ...) are passed
// over, as are lines whose values are malformed, so one bad line costs one value, not the sheet.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TCueTrack {
  int Number = 0;
  bool IsAudio = true;                 // "TRACK nn AUDIO"; data and CD+G tracks are not
  std::string Title;                   // empty when the track gives none
  std::string Performer;
  std::string AlbumPerformer;          // the disc's (or its FILE's) performer when the track began
  std::optional<long> Index00;         // start of the gap before the track
  std::optional<long> Index01;         // start of the track proper
  long Pregap = 0;                     // silence not in the file, before the track
  size_t FileIndex = 0;                // the FILE its INDEX 01 is in
};

struct TCueSheet {
  std::string Title;                   // the disc's
  std::string Performer;
  std::vector<std::string> Files;      // as written in the sheet
  std::vector<TCueTrack> Tracks;       // in sheet order
};

// "mm:ss:ff" in CD frames; nothing for other text or seconds/frames out of range.
std::optional<long> ParseCueTime(std::string_view Text);
// Bytes is the whole file, in UTF-8, UTF-16 with byte-order mark or Windows-1252. Nothing when
// the text holds no FILE or no TRACK line at all.
std::optional<TCueSheet> ParseCueSheet(std::string_view Bytes);
