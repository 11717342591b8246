/*
 * Lists CD drives, each with a letter. Physical devices come first, found and named through the
 * TCdioLibrary function table, then configured disc image files. Letters run from D to Z in that
 * order, and any drive past Z is left out. Image paths come from the colon-separated
 * TARQ_CD_IMAGES variable, followed by the IMAGE1, IMAGE2, ... keys of the [CD] section of
 * player.ini, whose location PlayerIniPath derives from the environment.
 */
#include "platform/cdda/CdDrives.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/cdda/CdioLibrary.h"

namespace {

constexpr char kFirstLetter = 'D';
constexpr char kLastLetter = 'Z';

// Text that is all whitespace gives an empty string.
std::string Trim(const std::string& Text) {
  const auto first = Text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const auto last = Text.find_last_not_of(" \t\r\n");
  return Text.substr(first, last - first + 1);
}

std::string Upper(std::string Text) {
  for (char& c : Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Text;
}

std::string EnvOrEmpty(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr ? std::string(value) : std::string();
}

// Empty and blank parts are skipped: "a::b:" gives a and b, and an empty string gives nothing.
std::vector<std::string> SplitColons(const std::string& Text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= Text.size()) {
    const size_t end = std::min(Text.find(':', start), Text.size());
    const std::string part = Trim(Text.substr(start, end - start));
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// The keys of one INI section, names in upper case. A small reader of our own, because the
// settings layer is not part of the CD access library; it never writes.
std::vector<std::pair<std::string, std::string>> ReadIniSection(const std::string& Path, const std::string& Section) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::ifstream in(Path);
  bool inside = false;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      inside = close != std::string::npos && Upper(Trim(line.substr(1, close - 1))) == Upper(Section);
      continue;
    }
    const auto equals = line.find('=');
    if (inside && equals != std::string::npos)
      keys.emplace_back(Upper(Trim(line.substr(0, equals))), Trim(line.substr(equals + 1)));
  }
  return keys;
}

std::vector<std::string> IniImages() {
  const auto keys = ReadIniSection(PlayerIniPath(), "CD");
  std::vector<std::string> images;
  // Numbering stops at the first missing key, so with IMAGE1 and IMAGE3 only IMAGE1 is read. An
  // empty value is skipped without stopping the count, and for a duplicated key the first one
  // wins.
  for (int n = 1;; ++n) {
    const std::string wanted = "IMAGE" + std::to_string(n);
    const auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& kv) { return kv.first == wanted; });
    if (it == keys.end()) break;
    if (!it->second.empty()) images.push_back(it->second);
  }
  return images;
}

std::string DeviceName(const TCdioLibrary& L, const std::string& Device) {
  // The device is opened only to read its vendor, model and revision. If opening fails, the query
  // fails or all three fields are empty, the device path is used as the name.
  CdIo_t* cdio = L.open(Device.c_str(), DRIVER_DEVICE);
  if (cdio == nullptr) return Device;
  cdio_hwinfo_t info{};
  std::string name;
  if (L.get_hwinfo(cdio, &info))
    name = Trim(Trim(info.psz_vendor) + " " + Trim(info.psz_model) + " " + Trim(info.psz_revision));
  L.destroy(cdio);
  return name.empty() ? Device : name;
}

}  // namespace

std::string PlayerIniPath() {
  std::string folder = EnvOrEmpty("TARQ_PLAYER_HOME");
  if (folder.empty()) {
    const std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
    // TARQ_PLAYER_HOME wins; otherwise XDG_CONFIG_HOME/tarq-player is used, and otherwise
    // HOME/.config/tarq-player.
    folder = (config.empty() ? EnvOrEmpty("HOME") + "/.config" : config) + "/tarq-player";
  }
  return folder + "/player.ini";
}

std::vector<std::string> ConfiguredCdImages() {
  std::vector<std::string> images = SplitColons(EnvOrEmpty("TARQ_CD_IMAGES"));
  // Environment images come before those in the INI file, and duplicates are not removed.
  for (const std::string& image : IniImages()) images.push_back(image);
  return images;
}

std::vector<TCdDrive> EnumerateCdDrives(const TCdioLibrary& L) {
  std::vector<TCdDrive> drives;
  char letter = kFirstLetter;
  if (char** devices = L.get_devices(DRIVER_DEVICE)) {
    for (char** device = devices; *device != nullptr && letter <= kLastLetter; ++device)
      drives.push_back({DeviceName(L, *device), letter++, false, *device});
    // The device list is freed after every entry has been copied into a std::string.
    L.free_device_list(devices);
  }
  for (const std::string& image : ConfiguredCdImages()) {
    if (letter > kLastLetter) break;
    drives.push_back({image, letter++, true, image});
  }
  return drives;
}
