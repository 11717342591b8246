#pragma once
// What the player's face shows, as the playback controller keeps it. The window draws exactly
// this; nothing on the face is read back to decide what the player does.
#include <cstdint>
#include <string>

struct TPlayerDisplay {
  bool PlayLamp = false;
  bool PauseLamp = false;
  std::string SongLabel = "Tarq Music Player";
  // Why the last error happened, in words a user acts on; cleared when a song starts or Stop is
  // pressed.
  std::string ErrorReason;
  std::string TimeLine = "0:00      0:00";
  // The stream labels: rate, its unit, bits or layer, the layer number.
  std::string SampleRate, KHz, Layer, LayerNo;
  bool Mono = false;
  int32_t ProgressMax = 0;
  int32_t ProgressPosition = 0;
  // The position display's 50 ms tick runs.
  bool PositionTimer = false;
  // A drag of the progress thumb holds the display.
  bool TimerSuspended = false;
};
