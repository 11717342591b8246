#pragma once
// What a later copy of the player sends the first one: its arguments as a list of paths, each
// carried byte for byte (newlines, quotes, leading dashes and bytes that are not UTF-8 arrive
// as they left). Anything else on the channel is refused whole.
//
//   "TARQ-HANDOVER 1\n" COUNT "\n" then COUNT times: LENGTH "\n" BYTES
//
// Numbers are plain decimal digits without leading zeros. No path is empty or holds a NUL byte; nothing follows the
// last path.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kHandOverMaxPaths = 4096;
constexpr size_t kHandOverMaxPathBytes = 4096;

std::string EncodeHandOver(const std::vector<std::string>& Paths);

enum class THandOverParse { Incomplete, Malformed, Complete };
struct THandOverRead {
  THandOverParse State = THandOverParse::Incomplete;
  std::vector<std::string> Paths;  // when Complete
};
// Bytes is everything received so far: Incomplete asks for more.
THandOverRead DecodeHandOver(std::string_view Bytes);
