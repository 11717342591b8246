#include "playlist/CueSheetParser.h"

#include <charconv>

#include "platform/text/TextEncoding.h"
#include "playlist/TextLines.h"

namespace {

// The words of a line; a word in double quotes may hold blanks, and an unclosed quote runs to
// the end of the line.
std::vector<std::string> Words(std::string_view Line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < Line.size()) {
    if (Line[i] == ' ' || Line[i] == '\t') { ++i; continue; }
    if (Line[i] == '"') {
      const size_t close = Line.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? Line.size() : close;
      words.emplace_back(Line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      const size_t end = std::min(Line.find_first_of(" \t", i), Line.size());
      words.emplace_back(Line.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

std::optional<int> Number(std::string_view Text, int Lowest, int Highest) {
  int value = 0;
  const auto [stop, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (error != std::errc() || stop != Text.data() + Text.size() || value < Lowest || value > Highest)
    return std::nullopt;
  return value;
}

// The text after the keyword: the first word, or the rest of the line when a title is written
// without quotes and holds blanks.
std::string Value(const std::vector<std::string>& Words, std::string_view Line) {
  if (Words.size() < 2) return "";
  if (Words.size() == 2) return Words[1];
  const std::string_view rest = TrimBlanks(Line.substr(Line.find(Words[0]) + Words[0].size()));
  return rest.front() == '"' ? Words[1] : std::string(rest);
}

class TCueBuilder {
 public:
  void Take(std::string_view Line) {
    const std::vector<std::string> words = Words(Line);
    if (words.empty()) return;
    const std::string keyword = LowerAscii(words[0]);
    // The lines of a track that could not be taken must not land on the track before it.
    if (FIgnoring && keyword != "file" && keyword != "track") return;
    if (keyword == "file" && words.size() >= 2) {
      FSheet.Files.push_back(words[1]);
      FBetweenFileAndTrack = true;
    } else if (keyword == "track" && words.size() >= 2) {
      StartTrack(words);
    } else if (keyword == "title") {
      (TrackTextTarget() ? TrackTextTarget()->Title : FSheet.Title) = Value(words, Line);
    } else if (keyword == "performer") {
      (TrackTextTarget() ? TrackTextTarget()->Performer : FSheet.Performer) = Value(words, Line);
    } else if (keyword == "index" && words.size() >= 3 && Current()) {
      TakeIndex(words[1], words[2]);
    } else if (keyword == "pregap" && words.size() >= 2 && Current()) {
      Current()->Pregap = ParseCueTime(words[1]).value_or(0);
    }
  }

  std::optional<TCueSheet> Result() {
    if (FSheet.Files.empty() || FSheet.Tracks.empty()) return std::nullopt;
    return std::move(FSheet);
  }

 private:
  TCueTrack* Current() { return FSheet.Tracks.empty() ? nullptr : &FSheet.Tracks.back(); }
  // Sheets of several files often give each FILE its own album TITLE and PERFORMER before its
  // first TRACK; those describe the tracks that follow, not the one before.
  TCueTrack* TrackTextTarget() { return FBetweenFileAndTrack ? nullptr : Current(); }

  void StartTrack(const std::vector<std::string>& Words) {
    // A track before any FILE line has no audio to refer to.
    const std::optional<int> number = Number(Words[1], 1, 99);
    if (!number || FSheet.Files.empty()) {
      FIgnoring = true;
      return;
    }
    FIgnoring = false;
    FBetweenFileAndTrack = false;
    TCueTrack track;
    track.AlbumPerformer = FSheet.Performer;
    track.Number = *number;
    track.IsAudio = Words.size() < 3 || LowerAscii(Words[2]) == "audio";
    track.FileIndex = FSheet.Files.size() - 1;
    FSheet.Tracks.push_back(std::move(track));
  }

  void TakeIndex(std::string_view Which, std::string_view Time) {
    const std::optional<int> index = Number(Which, 0, 99);
    const std::optional<long> at = ParseCueTime(Time);
    if (!index || !at) return;
    if (*index == 0) Current()->Index00 = *at;
    if (*index == 1 && !Current()->Index01) {
      Current()->Index01 = *at;
      Current()->FileIndex = FSheet.Files.size() - 1;
    }
  }

  TCueSheet FSheet;
  bool FIgnoring = false;
  bool FBetweenFileAndTrack = false;
};

}  // namespace

std::optional<long> ParseCueTime(std::string_view Text) {
  const size_t first = Text.find(':');
  const size_t second = first == std::string_view::npos ? first : Text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::optional<int> minutes = Number(Text.substr(0, first), 0, 9999);
  const std::optional<int> seconds = Number(Text.substr(first + 1, second - first - 1), 0, 59);
  const std::optional<int> frames = Number(Text.substr(second + 1), 0, 74);
  if (!minutes || !seconds || !frames) return std::nullopt;
  return (static_cast<long>(*minutes) * 60 + *seconds) * 75 + *frames;
}

std::optional<TCueSheet> ParseCueSheet(std::string_view Bytes) {
  TCueBuilder builder;
  for (const std::string& line : SplitTextLines(DecodeTextWithBom(Bytes))) builder.Take(line);
  return builder.Result();
}
