/*
 * Parses tarq-render's command line into TRenderOptions and stops at the first problem, leaving
 * its text in Error. Options that take a value consume the next argument. Any other argument not
 * starting with '-' is a file name, and so is a lone "-". After the scan, the modes are checked
 * against each other and the names are assigned: input and output for a file render, only the
 * output with --cd, only the input with --info or --list.
 */
#include "tools/render/RenderOptions.h"

#include <cerrno>
#include <cstdlib>

const char* const kRenderUsage =
    "usage: tarq-render [options] INPUT OUTPUT.wav\n"
    "       tarq-render [options] --cd IMAGE.cue|DEVICE --track N OUTPUT.wav\n"
    "       tarq-render --info INPUT\n"
    "       tarq-render --list PLAYLIST\n"
    "INPUT may be a cue sheet track, SHEET.cue#N\n"
    "options: --eq g1,g2,g3,g4,g5,g6,g7 (dB, 64 Hz band first)  --no-eq\n"
    "         --volume 0..32768  --balance -16384..16384  --start MS  --length MS\n";

namespace {

// The whole text must be a decimal number within Lo..Hi inclusive. Empty text, trailing characters
// or overflow fail, and Out is left unchanged then.
bool ParseInt(const std::string& Text, int32_t Lo, int32_t Hi, int32_t& Out) {
  if (Text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(Text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < Lo || value > Hi) return false;
  Out = static_cast<int32_t>(value);
  return true;
}

// Needs exactly seven comma-separated numbers, each within -16..16 dB. For example,
// "0,0,0,0,0,0,3" is accepted, while six or eight items fail.
bool ParseGains(const std::string& Text, std::array<float, 7>& Gains) {
  size_t at = 0;
  for (size_t band = 0; band < Gains.size(); ++band) {
    const size_t comma = Text.find(',', at);
    const bool last = band + 1 == Gains.size();
    // Every band but the last must be followed by a comma, and the last must not be.
    if (last != (comma == std::string::npos)) return false;
    const std::string item = Text.substr(at, last ? std::string::npos : comma - at);
    char* end = nullptr;
    errno = 0;
    const float gain = std::strtof(item.c_str(), &end);
    if (item.empty() || errno != 0 || *end != '\0' || gain < -16.0f || gain > 16.0f) return false;
    Gains[band] = gain;
    at = comma + 1;
  }
  return true;
}

}  // namespace

std::optional<TRenderOptions> ParseRenderOptions(const std::vector<std::string>& Args, std::string& Error) {
  TRenderOptions o;
  std::vector<std::string> names;
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    const bool hasValue = i + 1 < Args.size();
    // Advances i so that the loop skips the consumed value.
    const auto value = [&]() -> std::string { return Args[++i]; };
    const auto fail = [&](const std::string& Why) {
      Error = Why;
      return std::nullopt;
    };
    if (a == "--info") {
      o.Info = true;
    } else if (a == "--list") {
      o.List = true;
    } else if (a == "--no-eq") {
      o.Equalizer = false;
    } else if (a == "--eq" || a == "--volume" || a == "--balance" || a == "--start" || a == "--length" ||
               a == "--cd" || a == "--track" || a == "--buffer-size") {
      if (!hasValue) return fail(a + " needs a value");
      const std::string v = value();
      bool ok = true;
      if (a == "--eq") ok = ParseGains(v, o.Gains);
      else if (a == "--volume") ok = ParseInt(v, 0, 32768, o.Volume);
      else if (a == "--balance") ok = ParseInt(v, -16384, 16384, o.Balance);
      else if (a == "--start") ok = ParseInt(v, 0, INT32_MAX, o.StartMs);
      else if (a == "--length") ok = ParseInt(v, 0, INT32_MAX, o.LengthMs);
      else if (a == "--track") ok = ParseInt(v, 1, 99, o.Track);
      else if (a == "--buffer-size") ok = ParseInt(v, 1024, 1048576, o.BufferSize);
      else o.Cd = v;
      // The empty check also refuses an empty --cd, which would otherwise read as no --cd at all.
      if (!ok || v.empty()) return fail("invalid value for " + a + ": \"" + v + "\"");
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return fail("unknown option " + a);
    } else {
      names.push_back(a);
    }
  }
  if (o.Info && o.List) {
    Error = "--info and --list exclude each other";
    return std::nullopt;
  }
  const bool oneName = o.Info || o.List;
  // --info and --list take one name, --cd takes only the output, and a plain render takes two.
  const size_t wanted = oneName ? 1 : (o.Cd.empty() ? 2 : 1);
  if (names.size() != wanted) {
    Error = "wrong number of file names";
    return std::nullopt;
  }
  // --track accepts only 1..99, so a Track below 1 cannot have come from --track.
  if (!o.Cd.empty() && o.Track < 1) {
    Error = "--cd needs --track N";
    return std::nullopt;
  }
  if (oneName && !o.Cd.empty()) {
    Error = "--info and --list take a file, not --cd";
    return std::nullopt;
  }
  if (o.Cd.empty()) {
    o.Input = names[0];
    if (!oneName) o.Output = names[1];
  } else {
    o.Output = names[0];
  }
  return o;
}
