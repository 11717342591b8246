/*
 * Reads and writes the song label's font in the "Player" section of the message file, and checks a
 * chosen size. Loading starts from TSongFont's defaults and passes each one as the fallback, so a
 * missing key keeps its default. Saving loads the whole file for update, sets all five keys and
 * writes the file back once.
 */
#include "app/settings/FontSettings.h"

#include "platform/msgloop/MessageBox.h"
#include "platform/profile/IniDocument.h"
#include "platform/profile/Profile.h"

namespace {
constexpr const char* Section = "Player";
}

TSongFont LoadFontSettings(const std::string& MessageFile) {
  TSongFont font;
  font.Color = GetPrivateProfileInt(Section, "Color", font.Color, MessageFile);
  font.Name = GetPrivateProfileString(Section, "Name", font.Name, MessageFile);
  font.Height = GetPrivateProfileInt(Section, "SHeight", font.Height, MessageFile);
  font.Pitch = GetPrivateProfileInt(Section, "SPitch", font.Pitch, MessageFile);
  font.Size = GetPrivateProfileInt(Section, "SSize", font.Size, MessageFile);
  // Only too-large sizes are changed: a stored 12 comes back as 9, while zero or negative sizes
  // pass through unchanged.
  if (font.Size > MaxFontSize) font.Size = MaxFontSize;
  return font;
}

bool SaveFontSettings(const std::string& MessageFile, const TSongFont& Font) {
  std::optional<TIniDocument> file = TIniDocument::LoadForUpdate(MessageFile);
  if (!file) return false;
  file->SetValue(Section, "Color", std::to_string(Font.Color));
  file->SetValue(Section, "Name", Font.Name);
  file->SetValue(Section, "SHeight", std::to_string(Font.Height));
  file->SetValue(Section, "SPitch", std::to_string(Font.Pitch));
  file->SetValue(Section, "SSize", std::to_string(Font.Size));
  return file->Save(MessageFile);
}

bool CheckFontSize(int Size) {
  // Size < 10, so 9 and below pass; 10 shows the rule text and is refused.
  if (Size < MaxFontSize + 1) return true;
  ShowMessageBox(FontSizeRuleText, "Tarq Player", MB_OK);
  return false;
}
