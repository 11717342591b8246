#pragma once
// Settings files in the INI form: "[Section]" headers and "Key=Value" lines, names compared
// without regard to case, comment lines (";") and the order of everything kept on rewrite.
// Files that are not valid UTF-8 are read as Windows-1252. Writes replace the file atomically.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The value, or Default when the file, section or key is missing. Surrounding blanks and one
// pair of matching quotes are removed. MaxChars > 0 cuts the text to that many characters, as
// a fixed buffer of MaxChars + 1 would.
std::string GetPrivateProfileString(const std::string& Section, const std::string& Key,
                                     const std::string& Default, const std::string& FileName,
                                     size_t MaxChars = 0);
// A missing key or an empty value gives Default; otherwise the leading decimal number
// (with an optional sign; 0 when the value does not start with one).
int32_t GetPrivateProfileInt(const std::string& Section, const std::string& Key, int32_t Default,
                             const std::string& FileName);
// Creates the file, the section and the key as needed. False (file untouched) when it cannot
// be written.
bool WritePrivateProfileString(const std::string& Section, const std::string& Key,
                               const std::string& Value, const std::string& FileName);
bool DeletePrivateProfileKey(const std::string& Section, const std::string& Key, const std::string& FileName);
bool DeletePrivateProfileSection(const std::string& Section, const std::string& FileName);
// The keys of a section, in file order.
std::vector<std::string> GetPrivateProfileKeys(const std::string& Section, const std::string& FileName);
