#pragma once
// The library's exceptions: one base class, one class per component family.
#include <stdexcept>
#include <string>

class EMMError : public std::runtime_error {
 public:
  explicit EMMError(const std::string& Message) : std::runtime_error(Message) {}
  std::string Message() const { return what(); }
};

#define TARQ_ERROR_FAMILY(Name)                                         \
  class Name : public EMMError {                                        \
   public:                                                              \
    explicit Name(const std::string& Message) : EMMError(Message) {}    \
  }

TARQ_ERROR_FAMILY(EMMDSPError);
TARQ_ERROR_FAMILY(EMMWaveOutError);
TARQ_ERROR_FAMILY(EMMHiTimerError);
TARQ_ERROR_FAMILY(EMMBufferError);
TARQ_ERROR_FAMILY(EMMConnectorError);
TARQ_ERROR_FAMILY(EMMWaveError);
TARQ_ERROR_FAMILY(EMMAudioError);
TARQ_ERROR_FAMILY(EMMADPCMError);
TARQ_ERROR_FAMILY(EMMMpegError);
TARQ_ERROR_FAMILY(EMMCDDAError);
TARQ_ERROR_FAMILY(EMMConverterError);
TARQ_ERROR_FAMILY(EMMEqualizerError);
TARQ_ERROR_FAMILY(EMMVolumeError);
TARQ_ERROR_FAMILY(EMMSpectrumError);
TARQ_ERROR_FAMILY(EMMBitmapListError);
// A stored object stream that cannot be read back.
TARQ_ERROR_FAMILY(EMMStreamError);

#undef TARQ_ERROR_FAMILY

// The framework's error for a system resource that ran out (timers, handles).
class EOutOfResources : public std::runtime_error {
 public:
  explicit EOutOfResources(const std::string& Message) : std::runtime_error(Message) {}
};

// A failed device call: the call's name, a line feed and a carriage return, then the reason.
inline std::string DeviceCallError(const std::string& Call, const std::string& Reason) {
  return Call + ":\n\r" + Reason;
}
