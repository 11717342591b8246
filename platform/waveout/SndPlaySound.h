#pragma once
// The system's simple sound player on the wave output devices: plays a WAV file or an image of
// one in memory on device 0, one sound at a time. There is no default sound to fall back on.
#include <cstdint>

constexpr uint32_t SND_SYNC = 0x0000;       // return when the sound has played
constexpr uint32_t SND_ASYNC = 0x0001;      // return at once
constexpr uint32_t SND_NODEFAULT = 0x0002;  // accepted: there is never a default sound
constexpr uint32_t SND_MEMORY = 0x0004;     // Sound points to a WAV file image
constexpr uint32_t SND_LOOP = 0x0008;       // with SND_ASYNC: again and again until stopped
constexpr uint32_t SND_NOSTOP = 0x0010;     // fail instead of stopping a sound that plays

// Sound == nullptr stops the sound that plays. A memory image is copied, so it need not outlive
// the call. False when nothing could be played (missing or invalid file, no device, no data).
bool sndPlaySound(const char* Sound, uint32_t Flags);
// Size of the image at Sound from its RIFF header (0 when it has none); SND_MEMORY reads this much.
uint32_t WaveImageSize(const void* Sound);
