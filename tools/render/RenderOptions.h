#pragma once
// The command line of tarq-render.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TRenderOptions {
  bool Info = false;
  // Print the songs a play list resolves to instead of rendering.
  bool List = false;
  std::string Input;
  std::string Output;
  bool Equalizer = true;
  // Band gains in dB, 64 Hz band first.
  std::array<float, 7> Gains{};
  int32_t Volume = 16384;
  int32_t Balance = 0;
  int32_t StartMs = 0;
  // -1: to the end.
  int32_t LengthMs = -1;
  // The output's buffer size in bytes: the player's 4096 unless asked otherwise. The samples
  // do not depend on it.
  int32_t BufferSize = 4096;
  // A CD drive or disc image instead of a file, and its track (from 1).
  std::string Cd;
  int32_t Track = 0;
};

// The options, or the reason the command line is refused in Error.
std::optional<TRenderOptions> ParseRenderOptions(const std::vector<std::string>& Args, std::string& Error);

extern const char* const kRenderUsage;
