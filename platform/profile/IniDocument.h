#pragma once
// An INI file held as its lines, so that a rewrite changes only what was asked.
#include <optional>
#include <string>
#include <vector>

class TIniDocument {
 public:
  // Missing or unreadable files give an empty document.
  static TIniDocument Load(const std::string& FileName);
  // For a rewrite: a file that exists but cannot be read gives nothing, so that it is never
  // replaced by what little we would write.
  static std::optional<TIniDocument> LoadForUpdate(const std::string& FileName);
  bool Save(const std::string& FileName) const;

  std::optional<std::string> Value(const std::string& Section, const std::string& Key) const;
  std::vector<std::string> Keys(const std::string& Section) const;
  void SetValue(const std::string& Section, const std::string& Key, const std::string& Value);
  bool RemoveKey(const std::string& Section, const std::string& Key);
  bool RemoveSection(const std::string& Section);

 private:
  // Index of the section's header line, or npos.
  size_t FindSection(const std::string& Section) const;
  // One past the section's last line.
  size_t SectionEnd(size_t Header) const;
  size_t FindKey(size_t Header, const std::string& Key) const;

  std::vector<std::string> FLines;
};
