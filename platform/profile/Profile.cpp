/*
 * Gives Windows-style private profile calls over TIniDocument, and each call loads the file
 * afresh. Reads go through Load, so a missing or unreadable file gives defaults. Writes go through
 * LoadForUpdate, so a file that exists but cannot be read is left as it is.
 */
#include "platform/profile/Profile.h"

#include <cctype>
#include <cstdlib>

#include "platform/profile/IniDocument.h"

namespace {

// Cuts UTF-8 text to at most MaxChars characters, never inside a character.
std::string CutToChars(const std::string& Text, size_t MaxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    // Continuation bytes (10xxxxxx) are skipped, so the cut always falls before a lead byte: "aé
    // b" with MaxChars 2 gives "aé".
    if ((static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80) continue;
    if (chars == MaxChars) return Text.substr(0, i);
    ++chars;
  }
  return Text;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& Section, const std::string& Key,
                                     const std::string& Default, const std::string& FileName,
                                     size_t MaxChars) {
  const auto value = TIniDocument::Load(FileName).Value(Section, Key);
  std::string text = value ? *value : Default;
  // MaxChars 0 means no limit; the default is cut like a read value.
  return MaxChars > 0 ? CutToChars(text, MaxChars) : text;
}

int32_t GetPrivateProfileInt(const std::string& Section, const std::string& Key, int32_t Default,
                             const std::string& FileName) {
  const auto value = TIniDocument::Load(FileName).Value(Section, Key);
  // Only a missing or empty value gives Default: "abc" gives 0 and "12abc" gives 12.
  if (!value || value->empty()) return Default;
  const char* text = value->c_str();
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // Reading stops once the number reaches 2^31, so it cannot overflow: "-99999999999" stops at
  // 9999999999 and clamps to -2147483648.
  int64_t number = 0;
  while (std::isdigit(static_cast<unsigned char>(*text)) && number < 0x80000000LL) number = number * 10 + (*text++ - '0');
  if (number > 0x7FFFFFFFLL) number = negative ? 0x80000000LL : 0x7FFFFFFFLL;
  return static_cast<int32_t>(negative ? -number : number);
}

bool WritePrivateProfileString(const std::string& Section, const std::string& Key, const std::string& Value,
                               const std::string& FileName) {
  auto doc = TIniDocument::LoadForUpdate(FileName);
  if (!doc) return false;
  doc->SetValue(Section, Key, Value);
  return doc->Save(FileName);
}

bool DeletePrivateProfileKey(const std::string& Section, const std::string& Key, const std::string& FileName) {
  auto doc = TIniDocument::LoadForUpdate(FileName);
  // Nothing to remove counts as success and leaves the file unwritten; the result is false only
  // for an unreadable file or a failed save.
  return doc && (!doc->RemoveKey(Section, Key) || doc->Save(FileName));
}

bool DeletePrivateProfileSection(const std::string& Section, const std::string& FileName) {
  auto doc = TIniDocument::LoadForUpdate(FileName);
  return doc && (!doc->RemoveSection(Section) || doc->Save(FileName));
}

std::vector<std::string> GetPrivateProfileKeys(const std::string& Section, const std::string& FileName) {
  return TIniDocument::Load(FileName).Keys(Section);
}
