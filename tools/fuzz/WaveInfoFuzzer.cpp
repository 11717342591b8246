// libFuzzer entry: every input is a memory image handed to the wave file routines.
#include <unistd.h>

#include <string>

#include "tools/fuzz/WaveInfoHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::string path = "/dev/shm/tarq-wave-fuzz-" + std::to_string(::getpid()) + ".wav";
  wave_fuzz::Run(Data, Size, path);
  return 0;
}
