/*
 * Maps the names that lists hold to names the player can open, by string work alone, never looking
 * at the disk. ResolveEntryLocation picks one case in a fixed order: CD track names, URLs, drive
 * paths, absolute paths, then names relative to the list's folder. The other functions are its
 * steps.
 */
#include "playlist/EntryLocation.h"

#include <cctype>
#include <vector>

namespace {

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// A letter, then ':', then either separator: "C:\" and "c:/" both count.
bool IsDrivePath(std::string_view Text) {
  return Text.size() >= 3 && std::isalpha(static_cast<unsigned char>(Text[0])) && Text[1] == ':' &&
         (Text[2] == '\\' || Text[2] == '/');
}

bool IsCdTrackName(std::string_view Text) {
  if (Text.size() < 4) return false;
  std::string tail(Text.substr(Text.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".cda";
}

}  // namespace

std::string FolderOf(std::string_view Path) {
  const size_t slash = Path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  // A file at the root keeps "/" as its folder; "a/b/c" gives "a/b".
  if (slash == 0) return "/";
  return std::string(Path.substr(0, slash));
}

std::string NormalisePath(std::string_view Path) {
  const bool absolute = !Path.empty() && Path.front() == '/';
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The '<=' lets the segment after the final '/' be taken too.
  while (start <= Path.size()) {
    size_t end = Path.find('/', start);
    if (end == std::string_view::npos) end = Path.size();
    const std::string_view part = Path.substr(start, end - start);
    // A ".." folds away the name before it. At the root of an absolute path it is dropped, and at
    // the front of a relative one it is kept: "a/../../b" gives "../b", "/../x" gives "/x".
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  // A path folded away entirely, as in "a/..", gives ".".
  return out.empty() ? "." : out;
}

std::string PercentDecode(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    // Both hex digits must lie inside Text, so a '%' among the last two characters is copied as it
    // is.
    if (Text[i] == '%' && i + 2 < Text.size() && HexValue(Text[i + 1]) >= 0 && HexValue(Text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(Text[i + 1]) * 16 + HexValue(Text[i + 2]));
      i += 2;
    } else {
      out += Text[i];
    }
  }
  return out;
}

bool HasUrlScheme(std::string_view Text) {
  const size_t colon = Text.find(':');
  // A colon before the second character is refused, so a one-letter drive such as "C:" never
  // counts as a scheme.
  if (colon == std::string_view::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
  }
  if (std::isalpha(static_cast<unsigned char>(Text[0])) == 0) return false;
  // "file:/x" is a URL without the slashes; "Live: in Rome.mp3" is a name.
  return Text.substr(colon + 1, 2) == "//" || FileUrlPath(Text) != "";
}

std::string FileUrlPath(std::string_view Url) {
  if (Url.size() < 5) return "";
  std::string scheme(Url.substr(0, 5));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "file:") return "";
  std::string_view rest = Url.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    // Only this machine's files: an empty host or "localhost".
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return "";
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return "";
    rest.remove_prefix(slash);
  }
  // "file:/x" gives "/x", while "file:x" gives empty.
  if (rest.empty() || rest.front() != '/') return "";
  return PercentDecode(rest);
}

bool CanBeName(std::string_view Entry) { return !Entry.empty() && Entry.find('\0') == std::string_view::npos; }

std::string ResolveEntryLocation(std::string_view Entry, std::string_view ListFolder) {
  // The order matters: CD track names are tested before URLs, and URLs before '\' turns into '/',
  // so neither is rewritten.
  if (IsCdTrackName(Entry)) return std::string(Entry);
  if (HasUrlScheme(Entry)) {
    const std::string path = FileUrlPath(Entry);
    return path.empty() ? std::string(Entry) : NormalisePath(path);
  }
  std::string name(Entry);
  for (char& c : name)
    if (c == '\\') c = '/';
  // A drive path comes back without normalising.
  if (IsDrivePath(name)) return name;
  if (!name.empty() && name.front() == '/') return NormalisePath(name);
  // ListFolder "/music" with "..\pop\a.mp3" gives "/music/../pop/a.mp3", which normalises to
  // "/pop/a.mp3".
  return NormalisePath(std::string(ListFolder) + "/" + name);
}
