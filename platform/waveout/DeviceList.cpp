/*
 * Turns a semicolon-separated device list into entries and decides which of them can be offered
 * now. ParseDeviceList splits the text, trims each piece and keeps only the pieces ParseEntry
 * recognises. CurrentDevices parses the TARQ_AUDIO_DEVICE value, or "alsa" when it is unset, and
 * drops an unnamed ALSA entry when a cached probe of the default PCM fails.
 */
#include "platform/waveout/DeviceList.h"

#include <cstdlib>
#include <mutex>

#include "platform/sync/Sync.h"
#include "platform/waveout/AudioSink.h"

namespace {

const char* const kDefaultPcm = "default";

std::string Trim(const std::string& Text) {
  const size_t first = Text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return Text.substr(first, Text.find_last_not_of(" \t") - first + 1);
}

// rfind from position 0 can only match at the start, so this tests a prefix without searching the
// rest of the text.
bool StartsWith(const std::string& Text, const std::string& Prefix) { return Text.rfind(Prefix, 0) == 0; }

bool ParseEntry(const std::string& Text, TDeviceEntry& Entry) {
  if (Text == "null") {
    Entry.Kind = dkNull;
  } else if (Text == "alsa") {
    Entry.Kind = dkAlsa;
  } else if (StartsWith(Text, "alsa:") && Text.size() > 5) {
    Entry.Kind = dkAlsa;
    Entry.Target = Text.substr(5);
  } else if (StartsWith(Text, "capture:")) {
    Entry.Kind = dkCapture;
    Entry.Target = Text.substr(8);
    const std::string fast = ",fast";
    // The suffix counts only when something precedes it: "capture:out.wav,fast" gives Target
    // "out.wav" with Fast set, while "capture:,fast" keeps ",fast" as the path.
    if (Entry.Target.size() > fast.size() && Entry.Target.compare(Entry.Target.size() - fast.size(), fast.size(), fast) == 0) {
      Entry.Fast = true;
      Entry.Target.resize(Entry.Target.size() - fast.size());
    }
    return !Entry.Target.empty();
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string TDeviceEntry::Name() const {
  switch (Kind) {
    case dkAlsa: return "ALSA: " + (Target.empty() ? std::string(kDefaultPcm) : Target);
    case dkNull: return "Null output";
    case dkCapture: return "Capture: " + Target;
  }
  return "";
}

std::vector<TDeviceEntry> ParseDeviceList(const std::string& Text) {
  std::vector<TDeviceEntry> devices;
  size_t start = 0;
  // Using <= lets the text after the last semicolon be parsed even when it is empty: "null;" gives
  // the pieces "null" and "", the empty piece is refused, and "" alone yields no devices.
  while (start <= Text.size()) {
    size_t end = Text.find(';', start);
    if (end == std::string::npos) end = Text.size();
    TDeviceEntry entry;
    if (ParseEntry(Trim(Text.substr(start, end - start)), entry)) devices.push_back(entry);
    start = end + 1;
  }
  return devices;
}

namespace {

// Opening the default PCM can take a sound server tens of milliseconds, and one open of a
// device asks for the list several times: a probe answer is reused for a short while.
bool DefaultPcmUsable() {
  constexpr uint32_t kProbeLifetimeMs = 2000;
  static std::mutex lock;
  static uint32_t probedAt = 0;
  static bool usable = false;
  static bool probed = false;
  static std::string probedConfig;  // another ALSA configuration may define another default
  std::lock_guard<std::mutex> guard(lock);
  // Unsigned subtraction keeps the age right when the tick count wraps.
  const uint32_t now = GetTickCount();
  const char* config = std::getenv("ALSA_CONFIG_PATH");
  const std::string configPath = config != nullptr ? config : "";
  if (!probed || now - probedAt > kProbeLifetimeMs || configPath != probedConfig) {
    usable = AlsaPcmUsable(kDefaultPcm);
    probedAt = now;
    probed = true;
    probedConfig = configPath;
  }
  return usable;
}

}  // namespace

std::vector<TDeviceEntry> CurrentDevices() {
  const char* variable = std::getenv("TARQ_AUDIO_DEVICE");
  std::vector<TDeviceEntry> devices = ParseDeviceList(variable != nullptr ? variable : "alsa");
  std::vector<TDeviceEntry> usable;
  for (TDeviceEntry& entry : devices) {
    // Only the bare default is probed, and it then gets the default name as its target; a PCM
    // named on purpose is kept without a probe.
    if (entry.Kind == dkAlsa && entry.Target.empty()) {
      if (!DefaultPcmUsable()) continue;
      entry.Target = kDefaultPcm;
    }
    usable.push_back(entry);
  }
  return usable;
}
