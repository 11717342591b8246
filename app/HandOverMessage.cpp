/*
 * Encodes a list of paths into the length-prefixed hand-over message and decodes received bytes
 * back into paths. The decoder tells a prefix that may still grow into a valid message apart from
 * bytes that never can. DecodeHandOver checks the magic line, reads the count and each length with
 * ReadNumber, then cuts each path by its length. A fault at any step discards all paths read so
 * far.
 */
#include "app/HandOverMessage.h"

namespace {

constexpr std::string_view kMagic = "TARQ-HANDOVER 1\n";

// Reads "DIGITS\n" at At, moving At past it; Incomplete when the line has not all arrived.
THandOverParse ReadNumber(std::string_view Bytes, size_t& At, size_t Max, size_t& Value) {
  Value = 0;
  size_t digits = 0;
  for (; At < Bytes.size(); ++At, ++digits) {
    const char c = Bytes[At];
    if (c == '\n') {
      ++At;
      return digits == 0 ? THandOverParse::Malformed : THandOverParse::Complete;
    }
    // Seven digits cover every allowed maximum, and the cap also keeps Value from overflowing
    // before the Max check.
    if (c < '0' || c > '9' || digits >= 7) return THandOverParse::Malformed;
    // Only the sender's own form is taken: "02" would carry the same path but is no message
    // this program writes.
    if (digits == 1 && Value == 0) return THandOverParse::Malformed;
    Value = Value * 10 + static_cast<size_t>(c - '0');
    // The limit is checked digit by digit; with Max 4096, "4097" fails at its last digit, while
    // "409" with no newline yet is Incomplete.
    if (Value > Max) return THandOverParse::Malformed;
  }
  return THandOverParse::Incomplete;
}

}  // namespace

std::string EncodeHandOver(const std::vector<std::string>& Paths) {
  std::string message(kMagic);
  message += std::to_string(Paths.size()) + '\n';
  // Lengths count bytes, so a path holding newlines or non-UTF-8 bytes passes unchanged; for
  // example {"a b"} gives the magic line, then "1\n3\na b".
  for (const std::string& path : Paths) message += std::to_string(path.size()) + '\n' + path;
  return message;
}

THandOverRead DecodeHandOver(std::string_view Bytes) {
  THandOverRead read;
  // Only as much of the magic as has arrived is compared, so "TARQ-HAN" is Incomplete while
  // "TARQ-X" is Malformed at once.
  const size_t head = std::min(Bytes.size(), kMagic.size());
  if (Bytes.substr(0, head) != kMagic.substr(0, head)) return {THandOverParse::Malformed, {}};
  if (Bytes.size() < kMagic.size()) return read;
  size_t at = kMagic.size(), count = 0;
  if ((read.State = ReadNumber(Bytes, at, kHandOverMaxPaths, count)) != THandOverParse::Complete) return {read.State, {}};
  for (size_t i = 0; i < count; ++i) {
    size_t length = 0;
    const THandOverParse number = ReadNumber(Bytes, at, kHandOverMaxPathBytes, length);
    if (number != THandOverParse::Complete) return {number, {}};
    if (length == 0) return {THandOverParse::Malformed, {}};
    // Fewer bytes left than the length means the path is still arriving.
    if (Bytes.size() - at < length) return {THandOverParse::Incomplete, {}};
    const std::string_view path = Bytes.substr(at, length);
    if (path.find('\0') != std::string_view::npos) return {THandOverParse::Malformed, {}};
    read.Paths.emplace_back(path);
    at += length;
  }
  // Bytes after the last path make the whole message Malformed rather than being ignored.
  if (at != Bytes.size()) return {THandOverParse::Malformed, {}};
  read.State = THandOverParse::Complete;
  return read;
}
