/*
 * Keeps an INI file as its raw lines and finds sections and keys by scanning them on every call,
 * so untouched lines, comments and blank lines included, are written back unchanged. Section and
 * key names compare without regard to ASCII case, and the first match wins when a name appears
 * twice. Lines are split on LF with a trailing CR dropped, and each is saved ending in CRLF.
 */
#include "platform/profile/IniDocument.h"

#include <strings.h>
#include <unistd.h>

#include "platform/fs/AtomicFile.h"
#include "platform/text/TextEncoding.h"

namespace {

std::string Trim(const std::string& Text) {
  const size_t first = Text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = Text.find_last_not_of(" \t\r");
  return Text.substr(first, last - first + 1);
}

bool SameName(const std::string& A, const std::string& B) { return strcasecmp(A.c_str(), B.c_str()) == 0; }

// The name of a "[Section]" line, or nothing.
std::optional<std::string> SectionName(const std::string& Line) {
  const std::string t = Trim(Line);
  // "[]" passes and gives an empty name; text after the first ']' is ignored, so "[Main] ; note"
  // names Main.
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

// The key of a "Key=Value" line, or nothing for comments and other lines.
std::optional<std::string> KeyName(const std::string& Line) {
  const std::string t = Trim(Line);
  // Only ';' starts a comment; a line without '=' is no key, and "=x" gives an empty key.
  if (t.empty() || t[0] == ';') return std::nullopt;
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Trim(t.substr(0, eq));
}

std::string ValueOf(const std::string& Line) {
  // Called only on lines KeyName accepted, so '=' is present. One pair of matching quotes is
  // stripped, so 'a b' or "a b" gives a b, while "a' stays as it is.
  std::string v = Trim(Line.substr(Line.find('=') + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

TIniDocument TIniDocument::Load(const std::string& FileName) {
  return LoadForUpdate(FileName).value_or(TIniDocument());
}

std::optional<TIniDocument> TIniDocument::LoadForUpdate(const std::string& FileName) {
  TIniDocument doc;
  const auto bytes = ReadWholeFile(FileName);
  if (!bytes) {
    // ReadWholeFile failed: an existing file means it could not be read, and a missing one gives
    // an empty document.
    if (::access(FileName.c_str(), F_OK) == 0) return std::nullopt;
    return doc;
  }
  const std::string text = DecodeTextFile(*bytes);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    doc.FLines.push_back(line);
    // A final newline adds no empty line: "a\r\nb\n" gives the two lines a and b.
    start = end + 1;
  }
  return doc;
}

bool TIniDocument::Save(const std::string& FileName) const {
  std::string text;
  for (const std::string& line : FLines) text += line + "\r\n";
  return WriteFileAtomically(FileName, text);
}

size_t TIniDocument::FindSection(const std::string& Section) const {
  for (size_t i = 0; i < FLines.size(); ++i) {
    const auto name = SectionName(FLines[i]);
    if (name && SameName(*name, Section)) return i;
  }
  return std::string::npos;
}

size_t TIniDocument::SectionEnd(size_t Header) const {
  // A section runs up to the next header or the end of the file, taking in its comments and blank
  // lines.
  size_t i = Header + 1;
  while (i < FLines.size() && !SectionName(FLines[i])) ++i;
  return i;
}

size_t TIniDocument::FindKey(size_t Header, const std::string& Key) const {
  const size_t end = SectionEnd(Header);
  for (size_t i = Header + 1; i < end; ++i) {
    const auto name = KeyName(FLines[i]);
    if (name && SameName(*name, Key)) return i;
  }
  return std::string::npos;
}

std::optional<std::string> TIniDocument::Value(const std::string& Section, const std::string& Key) const {
  const size_t header = FindSection(Section);
  if (header == std::string::npos) return std::nullopt;
  const size_t line = FindKey(header, Key);
  if (line == std::string::npos) return std::nullopt;
  return ValueOf(FLines[line]);
}

std::vector<std::string> TIniDocument::Keys(const std::string& Section) const {
  std::vector<std::string> keys;
  const size_t header = FindSection(Section);
  if (header == std::string::npos) return keys;
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i)
    if (const auto name = KeyName(FLines[i])) keys.push_back(*name);
  return keys;
}

void TIniDocument::SetValue(const std::string& Section, const std::string& Key, const std::string& Value) {
  size_t header = FindSection(Section);
  if (header == std::string::npos) {
    // A new section is appended at the end, with no blank line before it.
    FLines.push_back("[" + Section + "]");
    header = FLines.size() - 1;
  }
  const size_t line = FindKey(header, Key);
  if (line != std::string::npos) {
    // The whole line is rewritten with Key as passed, so its old spelling, spacing and quotes are
    // lost.
    FLines[line] = Key + "=" + Value;
    return;
  }
  // After the section's last non-blank line, so blank separators stay between sections.
  size_t at = SectionEnd(header);
  while (at > header + 1 && Trim(FLines[at - 1]).empty()) --at;
  // With the lines "[A]", "x=1", "", "[B]", SectionEnd gives 3 and the blank line moves it back to
  // 2, so y=2 lands after x=1.
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at), Key + "=" + Value);
}

bool TIniDocument::RemoveKey(const std::string& Section, const std::string& Key) {
  const size_t header = FindSection(Section);
  if (header == std::string::npos) return false;
  const size_t line = FindKey(header, Key);
  if (line == std::string::npos) return false;
  // Only the first matching line goes; a duplicate key further down stays.
  FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(line));
  return true;
}

bool TIniDocument::RemoveSection(const std::string& Section) {
  const size_t header = FindSection(Section);
  if (header == std::string::npos) return false;
  // Everything up to the next header goes too, blank lines and comments included.
  FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(header),
               FLines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
  return true;
}
