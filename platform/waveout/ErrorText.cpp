/*
 * Keeps a numbered table of reason strings, shared by all threads under one lock, so that a result
 * can carry the number of its reason in its high bits. WaveOutResultText looks up the plain result
 * in a fixed table and appends the reason while its number is still kept.
 */
#include "platform/waveout/ErrorText.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

// Only the latest reasons are kept; an old number falls back to the plain text.
constexpr uint32_t kKeptReasons = 64;

std::mutex gLock;
std::map<uint32_t, std::string> gReasons;
uint32_t gLastSerial = 0;

const char* PlainText(MMRESULT Result) {
  switch (Result) {
    case MMSYSERR_NOERROR: return "The command was carried out.";
    case MMSYSERR_ERROR: return "Undefined external error.";
    case MMSYSERR_BADDEVICEID: return "A device ID has been used that is out of range for your system.";
    case MMSYSERR_ALLOCATED: return "The specified device is already in use. Wait until it is free, and then try again.";
    case MMSYSERR_INVALHANDLE: return "The specified device handle is invalid.";
    case MMSYSERR_NODRIVER: return "There is no driver installed on your system.";
    case MMSYSERR_NOMEM: return "There is not enough memory available for this task.";
    case MMSYSERR_INVALFLAG: return "An invalid flag was passed to a system function.";
    case MMSYSERR_INVALPARAM: return "An invalid parameter was passed to a system function.";
    case WAVERR_BADFORMAT: return "The specified format is not supported or cannot be translated.";
    case WAVERR_STILLPLAYING: return "Cannot perform this operation while media data is still playing.";
    case WAVERR_UNPREPARED: return "The wave header was not prepared.";
    default: return nullptr;
  }
}

}  // namespace

MMRESULT ResultWithReason(MMRESULT Plain, const std::string& Reason) {
  std::lock_guard<std::mutex> guard(gLock);
  // Serials cycle through 1 to 0x7FFF and are never 0, so a result without a reason finds nothing
  // when looked up.
  gLastSerial = gLastSerial % 0x7FFF + 1;
  gReasons[gLastSerial] = Reason;
  // Drops the entry 64 steps back in the cycle, leaving the newest 64: serial 65 drops 1, and
  // serial 1 after a wrap drops 32704.
  gReasons.erase(gLastSerial > kKeptReasons ? gLastSerial - kKeptReasons : gLastSerial + 0x7FFF - kKeptReasons);
  return Plain | (gLastSerial << 16);
}

bool WaveOutResultText(MMRESULT Result, std::string& Text) {
  const char* plain = PlainText(PlainResult(Result));
  if (plain == nullptr) return false;
  Text = plain;
  std::lock_guard<std::mutex> guard(gLock);
  const auto it = gReasons.find(Result >> 16);
  if (it != gReasons.end()) Text += " (" + it->second + ")";
  return true;
}
