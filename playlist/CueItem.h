#pragma once
// A track of a cue sheet as one playlist item: "<cue sheet path>#<track number>", for example
// "/music/album.cue#3". The player keeps such an item in its list file like any song and, when
// it plays it, asks ResolveCueItem which stretch of which audio file it stands for.
#include <optional>
#include <string>
#include <string_view>

#include "playlist/CueSheetParser.h"
#include "playlist/PlayListEntry.h"

constexpr long CueFramesPerSecond = 75;
constexpr long CueToFileEnd = -1;

struct TCueItemName {
  std::string CuePath;
  int Track = 0;
};

struct TCueTrackRange {
  std::string AudioPath;    // absolute, or as resolved against the sheet's folder
  long StartFrame = 0;      // INDEX 01 of the track, in 1/75 s from the file's start
  long EndFrame = CueToFileEnd;  // INDEX 01 of the next track in the same file, or CueToFileEnd
  std::string Title;        // the track's, else empty
  std::string Performer;    // the track's, else the disc's, else empty
};

struct TCueItemResult {
  bool Ok = false;          // false: Error says why
  std::string Error;
  TCueTrackRange Range;
};

std::string CueItemName(std::string_view CuePath, int Track);
// The sample (per channel) a cue time in 1/75 s stands for at Rate, to the nearest.
inline int64_t CueFrameToSample(long Frame, int32_t Rate) { return (int64_t{Frame} * Rate + CueFramesPerSecond / 2) / CueFramesPerSecond; }
// Only when the text before the last '#' ends in ".cue" (any case) and the text after it is a
// track number 1..99 in decimal digits alone.
std::optional<TCueItemName> ParseCueItemName(std::string_view Item);

// The tracks that can be played, in sheet order, as items; a track needs to be an audio track
// with an INDEX 01 before the next track's in the same file. Items carry the TRACK number, or,
// in sheets that repeat numbers, the track's place among the TRACK lines. CuePath is the
// sheet's absolute path.
std::vector<TPlayListEntry> CueSheetEntries(const TCueSheet& Sheet, std::string_view CuePath);
// The stretch one track of a parsed sheet plays.
std::optional<TCueTrackRange> CueTrackRange(const TCueSheet& Sheet, std::string_view CuePath, int Track);
// Reads the sheet and finds the track; a missing sheet, a malformed one or a track it does not
// hold is an error. An audio file named in another letter case than the one on disk is found.
TCueItemResult ResolveCueItem(std::string_view Item);

// The whole cue sheet file as a list.
TPlayListRead ParseCuePlayList(std::string_view Bytes, std::string_view CuePath);
