#pragma once
// The message file the player writes on its first start, so that every hint and message shows
// in English until someone translates the file.
#include <span>
#include <string>

struct TMessageEntry {
  const char* Key;
  const char* Text;
};

// Section "Tooltips": the player window's keys, then the playlist window's.
std::span<const TMessageEntry> PlayerTooltipTexts();
std::span<const TMessageEntry> PlaylistTooltipTexts();
// Section "Messages".
std::span<const TMessageEntry> MessageTexts();

// The text of a complete default message file.
std::string DefaultMessageFileText();
// The English text stored with the key in the tooltip tables, empty for an unknown key.
std::string DefaultTooltip(const std::string& Key);
// Writes the default message file when the installation folder is known and holds none yet.
// An existing file, perhaps translated, is never touched.
void EnsureDefaultMessageFile();
