/*
 * Holds the built-in English texts as three key and text tables, hands them to the windows as
 * spans, and renders them in INI form as the default message file. DefaultMessageFileText writes
 * the Messages section, then Tooltips with the player keys before the playlist keys.
 * EnsureDefaultMessageFile writes that text once, atomically, into the installation folder.
 * DefaultTooltip looks a key up in the two tooltip tables only, never in the messages.
 */
#include "app/DefaultMessages.h"

#include <filesystem>
#include <system_error>

#include "app/MessageTexts.h"
#include "platform/fs/AtomicFile.h"
#include "platform/shell/InstallFolder.h"

namespace {

// The hints the windows carry; where a control has none of its own, plain English.
constexpr TMessageEntry kPlayerTooltips[] = {
    {"previous", "Previous song"},
    {"play", "Play"},
    {"pause", "Pause"},
    {"stop", "Stop"},
    {"next", "Next song"},
    {"pl", "open play list editor"},
    {"eject", "Add songs"},
    {"TDS", "True Dimensional Sound"},
    {"option", "Right click for more visual options"},
    {"min", "Minimize"},
    {"close", "Close"},
};

constexpr TMessageEntry kPlaylistTooltips[] = {
    {"new", "New play list"},
    {"open", "Open play list"},
    {"save", "Save play list"},
    {"saveas", "Save play list as"},
    {"nameOrder", "Sort play list by name"},
    {"randomOrder", "Shuffle play list"},
    {"reverseOrder", "Reverse play list order"},
    {"lengthOrder", "Sort play list by length"},
    {"repeat", "Repeat play list"},
    {"add", "Add songs"},
    {"copy", "Copy"},
    {"cut", "Cut"},
    {"paste", "Paste"},
};

constexpr TMessageEntry kMessages[] = {
    {"NoFile", "could not be found."},
    {"NoFileAsk", "Skip to the next song?"},
    {"NotValidMedia", "Not a valid media file."},
    {"ErrorID3Link", "Error Linking - (218)"},
};

// Each entry becomes one "Key=Text" line, copied as it stands; for example {"stop", "Stop"}
// appends "stop=Stop\n".
void AppendEntries(std::string& Text, std::span<const TMessageEntry> Entries) {
  for (const TMessageEntry& entry : Entries) {
    Text += entry.Key;
    Text += "=";
    Text += entry.Text;
    Text += "\n";
  }
}

}  // namespace

std::span<const TMessageEntry> PlayerTooltipTexts() { return kPlayerTooltips; }
std::span<const TMessageEntry> PlaylistTooltipTexts() { return kPlaylistTooltips; }
std::span<const TMessageEntry> MessageTexts() { return kMessages; }

std::string DefaultMessageFileText() {
  std::string text = "; Texts of Tarq Player. Translate the values; \"none\" leaves a text empty.\n";
  text += "[Messages]\n";
  AppendEntries(text, kMessages);
  text += "\n[Tooltips]\n";
  AppendEntries(text, kPlayerTooltips);
  AppendEntries(text, kPlaylistTooltips);
  return text;
}

std::string DefaultTooltip(const std::string& Key) {
  // Player keys are searched before playlist keys and the first match wins, so a key present in
  // both tables would give the player's text.
  for (auto table : {PlayerTooltipTexts(), PlaylistTooltipTexts()})
    for (const TMessageEntry& entry : table)
      if (Key == entry.Key) return entry.Text;
  return "";
}

void EnsureDefaultMessageFile() {
  const std::string folder = GetInstallFolder();
  // A folder of three characters or fewer, such as a drive root or an empty name, writes nothing,
  // matching MessageFileFor, which would give only the bare name relative to the working folder.
  if (folder.size() < 4) return;
  const std::string file = MessageFileFor(folder);
  std::error_code error;
  // An error while checking counts as a file already being there, so nothing is written when
  // existence cannot be told.
  if (std::filesystem::exists(file, error) || error) return;
  // The write's result is not checked; a file that could not be written is still missing at the
  // next start, so the write is tried again then.
  WriteFileAtomically(file, DefaultMessageFileText());
}
