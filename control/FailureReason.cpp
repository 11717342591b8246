/*
 * Sorts a playback failure into one of five kinds and builds a tooltip text. ClassifyFailure
 * checks the lower-cased detail first for busy-device words and then for no-device words, then
 * whether the named file exists, and otherwise whether loading failed. DescribeFailure puts that
 * kind's sentence above the detail flattened to one line.
 */
#include "control/FailureReason.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "playlist/CueItem.h"

namespace {

std::string Lower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return std::tolower(C); });
  return Text;
}

bool Mentions(const std::string& Text, std::initializer_list<const char*> Words) {
  return std::any_of(Words.begin(), Words.end(), [&](const char* Word) { return Text.find(Word) != std::string::npos; });
}

bool FileThere(const std::string& Name) {
  std::error_code Error;
  // A cue sheet track is checked by its sheet's path, since the item name itself is not a file.
  // The error code makes a failing check give false instead of throwing.
  const std::optional<TCueItemName> Cue = ParseCueItemName(Name);
  return std::filesystem::is_regular_file(Cue ? Cue->CuePath : Name, Error);
}

// The device texts of the wave output: "already in use" (busy), "out of range for your system"
// and "no driver" (no such device).
std::string Sentence(TFailureKind Kind) {
  switch (Kind) {
    case fkFileMissing: return "The file is missing.";
    case fkFormatNotSupported: return "The file's format is not supported.";
    case fkDeviceBusy: return "The sound device is busy (another program may be using it).";
    case fkNoSoundCard: return "No sound card was found.";
    case fkOther: break;
  }
  return "Playback failed.";
}

// The output's texts carry a line feed and a carriage return after the failed call's name.
std::string OneLine(std::string Text) {
  std::replace(Text.begin(), Text.end(), '\n', ' ');
  // A line feed followed by a carriage return, "\n\r", ends up as a single space.
  Text.erase(std::remove(Text.begin(), Text.end(), '\r'), Text.end());
  return Text;
}

}  // namespace

TFailureKind ClassifyFailure(const std::string& Name, const std::string& Detail, bool WhileLoading) {
  const std::string Text = Lower(Detail);
  // Busy is tested first, so a text with both kinds of words counts as busy.
  if (Mentions(Text, {"already in use", "busy"})) return fkDeviceBusy;
  if (Mentions(Text, {"out of range for your system", "no driver", "no sound card", "no such device"}))
    return fkNoSoundCard;
  // An empty name skips the file check.
  if (!Name.empty() && !FileThere(Name)) return fkFileMissing;
  return WhileLoading ? fkFormatNotSupported : fkOther;
}

std::string DescribeFailure(const std::string& Name, const std::string& Detail, bool WhileLoading) {
  const std::string Said = OneLine(Detail);
  const std::string Kind = Sentence(ClassifyFailure(Name, Detail, WhileLoading));
  return Said.empty() ? Kind : Kind + "\n" + Said;
}
