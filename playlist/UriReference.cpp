/*
 * Resolves URI references by the steps of RFC 3986, working on string views. Split breaks a URI
 * into its scheme, its authority, its path and the tail holding the query and fragment.
 * RemoveDotSegments folds the path, and Join puts the parts back together. ResolveUriReference
 * takes each part from the reference where it has one and otherwise from the base, merging a
 * relative path with the base's folder. FileUriOf turns an absolute path into a file URI that can
 * serve as a base.
 */
#include "playlist/UriReference.h"

#include <cctype>
#include <vector>

#include "playlist/EntryLocation.h"

namespace {

struct TUriParts {
  std::string_view Scheme;     // without ':'; empty when none
  std::string_view Authority;  // without "//"; HasAuthority tells an empty one from none
  bool HasAuthority = false;
  std::string_view Path;
  std::string_view Rest;       // "?query#fragment" as it stands
};

TUriParts Split(std::string_view Uri) {
  TUriParts parts;
  const size_t colon = Uri.find(':');
  const size_t stop = Uri.find_first_of("/?#");
  // A colon ends a scheme only if it comes before any '/', '?' or '#' and the text starts with a
  // letter: "a/b:c" and ":x" have no scheme.
  if (colon != std::string_view::npos && (stop == std::string_view::npos || colon < stop) && colon > 0 &&
      std::isalpha(static_cast<unsigned char>(Uri[0]))) {
    parts.Scheme = Uri.substr(0, colon);
    Uri.remove_prefix(colon + 1);
  }
  if (Uri.substr(0, 2) == "//") {
    Uri.remove_prefix(2);
    const size_t end = Uri.find_first_of("/?#");
    parts.Authority = Uri.substr(0, end);
    parts.HasAuthority = true;
    // If no '/', '?' or '#' follows the authority, the whole remainder is the authority and the
    // path is empty.
    Uri.remove_prefix(end == std::string_view::npos ? Uri.size() : end);
  }
  const size_t rest = Uri.find_first_of("?#");
  parts.Path = Uri.substr(0, rest);
  parts.Rest = rest == std::string_view::npos ? std::string_view() : Uri.substr(rest);
  return parts;
}

// RFC 3986 5.2.4: folds "." and ".." segments, keeping a final '/'.
std::string RemoveDotSegments(std::string_view Path) {
  std::vector<std::string_view> out;
  const bool absolute = !Path.empty() && Path.front() == '/';
  bool endsInFolder = false;
  size_t start = absolute ? 1 : 0;
  while (true) {
    size_t end = Path.find('/', start);
    const bool last = end == std::string_view::npos;
    if (last) end = Path.size();
    const std::string_view segment = Path.substr(start, end - start);
    if (segment == "..") {
      if (!out.empty()) out.pop_back();
    } else if (segment != "." && !segment.empty()) {
      out.push_back(segment);
    }
    if (last) {
      // A path ending in '/', "." or ".." names a folder: "/a/b/.." becomes "/a/".
      endsInFolder = segment.empty() || segment == "." || segment == "..";
      break;
    }
    start = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += '/';
    result += out[i];
  }
  // When every segment has been folded away, no second slash is added: "/a/.." gives "/".
  if (endsInFolder && !out.empty()) result += '/';
  return result;
}

std::string Join(const TUriParts& Parts, std::string_view Path, std::string_view Rest) {
  std::string uri;
  if (!Parts.Scheme.empty()) uri += std::string(Parts.Scheme) + ":";
  if (Parts.HasAuthority) uri += "//" + std::string(Parts.Authority);
  return uri + std::string(Path) + std::string(Rest);
}

}  // namespace

std::string ResolveUriReference(std::string_view Base, std::string_view Reference) {
  const TUriParts ref = Split(Reference);
  if (!ref.Scheme.empty()) return Join(ref, RemoveDotSegments(ref.Path), ref.Rest);
  TUriParts base = Split(Base);
  if (ref.HasAuthority) {
    base.Authority = ref.Authority;
    return Join(base, RemoveDotSegments(ref.Path), ref.Rest);
  }
  if (ref.Path.empty()) return Join(base, base.Path, ref.Rest.empty() ? base.Rest : ref.Rest);
  if (ref.Path.front() == '/') return Join(base, RemoveDotSegments(ref.Path), ref.Rest);
  std::string merged;
  // A base with an authority and an empty path merges "x" into "/x".
  if (base.HasAuthority && base.Path.empty()) {
    merged = "/" + std::string(ref.Path);
  } else {
    const size_t slash = base.Path.rfind('/');
    merged = std::string(slash == std::string_view::npos ? std::string_view() : base.Path.substr(0, slash + 1)) +
             std::string(ref.Path);
  }
  return Join(base, RemoveDotSegments(merged), ref.Rest);
}

std::string FileUriOf(std::string_view AbsolutePath) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : AbsolutePath) {
    const auto byte = static_cast<unsigned char>(c);
    // Letters, digits and the listed marks stay raw; every other byte, '%' included, becomes %XX
    // in upper-case hex, so a space gives "%20".
    if (std::isalnum(byte) || std::string_view("/-._~!$&'()*+,;=:@").find(c) != std::string_view::npos) {
      uri += c;
    } else {
      uri += '%';
      uri += Hex[byte >> 4];
      uri += Hex[byte & 15];
    }
  }
  return uri;
}
