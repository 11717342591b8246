#pragma once
// The playing time of a RIFF/WAVE file from its header alone, for ordering lists by length
// until the audio-file layer answers for every kind of file.
#include <cstdint>
#include <optional>
#include <string>

// The data chunk's size (cut to what the file holds) over the format's bytes per second.
// Nothing for a file that is not a readable WAVE file.
std::optional<int64_t> WaveFileLengthMs(const std::string& FileName);
