#pragma once
// The playing time of a song file, for ordering lists by length.
#include <cstdint>
#include <optional>
#include <string>

// Milliseconds, from what the audio-file layer reads of a wave or MPEG file, or for a cue sheet
// track from its sheet (and, for the last track of a file, the file's length); nothing for a
// file it cannot play.
std::optional<int64_t> SongLengthMs(const std::string& FileName);
