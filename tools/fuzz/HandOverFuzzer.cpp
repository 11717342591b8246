// libFuzzer entry for the message a later copy of the player hands over: whatever decodes as a
// list of paths must encode to exactly the bytes it came from.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/HandOverMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  const THandOverRead read = DecodeHandOver(bytes);
  if (read.State == THandOverParse::Complete && EncodeHandOver(read.Paths) != bytes) std::abort();
  return 0;
}
