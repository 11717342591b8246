// libFuzzer entry for the player's own list files: read the input as a list, write the items
// back and read them again; what was read must survive the round trip.
#include <cstdint>
#include <cstdlib>

#include "playlist/PlayListFile.h"
#include "tools/fuzz/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFuzzInputFile input(".pl");
  static TFuzzInputFile copy("-copy.pl");
  const std::string& path = input.Write(Data, Size);
  if (path.empty()) return 0;
  try {
    const auto items = ReadPlayListFile(path);
    WritePlayListFile(copy.Path(), items);
    if (ReadPlayListFile(copy.Path()) != items) std::abort();
  } catch (const EPlayListFileError&) {
  }
  return 0;
}
