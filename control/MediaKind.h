#pragma once
// What a name refers to, judged by its text alone.
#include <string>
#include <string_view>

// mkCodec: a song in a format the codec reader decodes (FLAC, Ogg, Opus, AAC/M4A, ALAC, AIFF,
// WavPack, Monkey's Audio, WMA). mkCueTrack: one track of a cue sheet, "<sheet>.cue#<number>".
enum TMediaKind : int {
  mkUnknown = -1, mkWave = 0, mkMpeg = 1, mkPlayList = 2, mkCDTrack = 3, mkCodec = 4, mkCueTrack = 5
};

// The name without its folders. Folders end at '/' and, for names taken from lists written
// on Windows, at '\'.
std::string_view FileNamePart(std::string_view Path);

// A cue sheet track item is recognised first, then the extension at the end of the name when
// it is one of the newer kinds (".flac", ".ogg", ... give mkCodec; ".mp2" and ".mp1" mkMpeg;
// ".m3u8", ".pls", ".xspf", ".cue" mkPlayList). Any other name keeps the older rule: the
// upper-cased file-name part is searched for ".MP3", ".WAV", ".PL" or ".M3U", ".CDA", in that
// order, anywhere in the name; the first hit decides. Only the file-name part is searched, so a
// folder such as "My.Playlists" does not turn every song below it into a playlist.
TMediaKind GetMediaKind(std::string_view Name);

// Songs the player plays from a file: wave, MPEG, codec and cue track items.
bool IsFileSongKind(TMediaKind Kind);
