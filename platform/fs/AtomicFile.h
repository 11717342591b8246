#pragma once
// Whole-file reads and writes. A write goes to a temporary file beside the target that is
// renamed over it only when complete, so a crash or a full disk never leaves a half-written file.
#include <optional>
#include <string>

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& Path);
// True on success; on failure the target is untouched and Error (when given) says why.
bool WriteFileAtomically(const std::string& Path, const std::string& Data, std::string* Error = nullptr);
