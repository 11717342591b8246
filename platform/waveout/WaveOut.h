#pragma once
// The wave output call set: devices are numbered from 0, buffers are queued with their
// headers and come back, in order, through a function callback on the device's own driver
// thread (open, done, close notifications). Results are 0 on success.
//
// The devices come from TARQ_AUDIO_DEVICE, a ';'-separated list (device 0 first):
//   alsa            ALSA's "default" PCM (the default when the variable is unset)
//   alsa:NAME       the ALSA PCM NAME
//   null            plays nothing, paced by the clock
//   capture:PATH    writes what is played to the WAV file PATH; ",fast" drops the pacing
#include <cstdint>

#include "platform/MMResult.h"
#include "platform/waveout/WaveRecords.h"

struct TWaveOutDevice;
using HWAVEOUT = TWaveOutDevice*;

constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
constexpr uint32_t WAVE_FORMAT_QUERY = 0x0001;
constexpr uint32_t CALLBACK_NULL = 0x00000000;
constexpr uint32_t CALLBACK_FUNCTION = 0x00030000;

constexpr uint32_t WOM_OPEN = 0x3BB;
constexpr uint32_t WOM_CLOSE = 0x3BC;
constexpr uint32_t WOM_DONE = 0x3BD;

constexpr uint32_t TIME_MS = 0x0001;
constexpr uint32_t TIME_SAMPLES = 0x0002;
constexpr uint32_t TIME_BYTES = 0x0004;

constexpr uint32_t MAXERRORLENGTH = 256;

// Standard-format bits of the capabilities: rate band (11, 22, 44 kHz) x mono/stereo x 8/16 bits.
constexpr uint32_t WAVE_FORMAT_1M08 = 0x001, WAVE_FORMAT_1S08 = 0x002, WAVE_FORMAT_1M16 = 0x004,
                   WAVE_FORMAT_1S16 = 0x008, WAVE_FORMAT_2M08 = 0x010, WAVE_FORMAT_2S08 = 0x020,
                   WAVE_FORMAT_2M16 = 0x040, WAVE_FORMAT_2S16 = 0x080, WAVE_FORMAT_4M08 = 0x100,
                   WAVE_FORMAT_4S08 = 0x200, WAVE_FORMAT_4M16 = 0x400, WAVE_FORMAT_4S16 = 0x800;
constexpr uint32_t WAVECAPS_VOLUME = 0x0004, WAVECAPS_LRVOLUME = 0x0008, WAVECAPS_POSITION = 0x0010;

#pragma pack(push, 1)
struct TWaveOutCaps {
  uint16_t wMid;
  uint16_t wPid;
  uint32_t vDriverVersion;
  char szPname[32];
  uint32_t dwFormats;
  uint16_t wChannels;
  uint16_t wReserved1;
  uint32_t dwSupport;
};
#pragma pack(pop)
static_assert(sizeof(TWaveOutCaps) == 52, "the capabilities record keeps its 52-byte layout");

struct TMMTime {
  uint32_t wType;
  uint32_t Value;  // in the unit wType names
};

// Open, close and done notifications; for done, Param1 is the finished header.
using TWaveOutProc = void (*)(HWAVEOUT Device, uint32_t Msg, uintptr_t Instance, uintptr_t Param1, uintptr_t Param2);

uint32_t waveOutGetNumDevs();
// DeviceID may be WAVE_MAPPER (device 0).
MMRESULT waveOutGetDevCaps(uint32_t DeviceID, TWaveOutCaps* Caps, uint32_t Size);
// With WAVE_FORMAT_QUERY only the format is checked and no device is opened.
MMRESULT waveOutOpen(HWAVEOUT* Device, uint32_t DeviceID, const TWaveFormatEx* Format, TWaveOutProc Callback,
                     uintptr_t Instance, uint32_t Flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT Device, TWaveHdr* Header, uint32_t Size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT Device, TWaveHdr* Header, uint32_t Size);
MMRESULT waveOutWrite(HWAVEOUT Device, TWaveHdr* Header, uint32_t Size);
MMRESULT waveOutPause(HWAVEOUT Device);
MMRESULT waveOutRestart(HWAVEOUT Device);
// Stops at once, returns every queued buffer (done) and sets the position back to 0.
MMRESULT waveOutReset(HWAVEOUT Device);
// Samples and bytes are counted from the open or the last reset; TIME_MS is answered in bytes.
MMRESULT waveOutGetPosition(HWAVEOUT Device, TMMTime* Time, uint32_t Size);
// Fails with WAVERR_STILLPLAYING while buffers are queued.
MMRESULT waveOutClose(HWAVEOUT Device);
MMRESULT waveOutGetErrorText(MMRESULT Error, char* Text, uint32_t Size);
