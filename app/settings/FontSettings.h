#pragma once
// The song label's font, kept in the "Player" section of the message file "EMsg.ini".
#include <string>

struct TSongFont {
  int Color = 65280;  // pure green, as 0x00BBGGRR
  // MS Mincho. Old message files hold it in code page 932; here it is the same name in UTF-8.
  // A name the system does not have falls back to the default font when it is used.
  std::string Name = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D";
  int Height = -11;   // negative: the character height in pixels
  int Pitch = 0;      // 0 default, 1 fixed, 2 variable
  int Size = 8;       // points
};

constexpr int MaxFontSize = 9;
inline constexpr const char* FontSizeRuleText = "Please select the font size less than 9.";

// The font stored in MessageFile; defaults for what is missing, sizes above 9 read as 9.
TSongFont LoadFontSettings(const std::string& MessageFile);
// Writes the five values; false (file unchanged) when it cannot be written.
bool SaveFontSettings(const std::string& MessageFile, const TSongFont& Font);
// Fonts of 10 points and more are refused with a message box; true when the size is allowed.
bool CheckFontSize(int Size);
