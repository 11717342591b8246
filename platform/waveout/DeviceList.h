#pragma once
// The wave output devices named by TARQ_AUDIO_DEVICE.
#include <string>
#include <vector>

enum TDeviceKind { dkAlsa, dkNull, dkCapture };

struct TDeviceEntry {
  TDeviceKind Kind = dkNull;
  std::string Target;  // ALSA PCM name or capture file path
  bool Fast = false;   // capture without real-time pacing
  std::string Name() const;
};

// Parses a device list; entries that name nothing known are left out.
std::vector<TDeviceEntry> ParseDeviceList(const std::string& Text);
// The devices usable now: the variable's list (unset: the ALSA default). The unnamed ALSA
// default counts only when it can be opened; a PCM named on purpose always counts, so that
// opening it reports why it fails.
std::vector<TDeviceEntry> CurrentDevices();
