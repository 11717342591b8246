#pragma once
// What a name refers to, judged by its text alone.
#include <string>
#include <string_view>

enum TMediaKind : int { mkUnknown = -1, mkWave = 0, mkMpeg = 1, mkPlayList = 2, mkCDTrack = 3 };

// The name without its folders. Folders end at '/' and, for names taken from lists written
// on Windows, at '\'.
std::string_view FileNamePart(std::string_view Path);

// Searches the upper-cased file-name part for ".MP3", ".WAV", ".PL" or ".M3U", ".CDA", in that
// order, anywhere in the name; the first hit decides. Only the file-name part is searched, so a
// folder such as "My.Playlists" does not turn every song below it into a playlist.
TMediaKind GetMediaKind(std::string_view Name);
