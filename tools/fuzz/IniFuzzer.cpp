// libFuzzer entry for the settings reader: load the input as an INI file, change it the way the
// player does, save it and load it again; the value written must be the value read back.
#include <cstdint>
#include <cstdlib>

#include "platform/profile/IniDocument.h"
#include "tools/fuzz/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFuzzInputFile input(".ini");
  static TFuzzInputFile copy("-copy.ini");
  const std::string& path = input.Write(Data, Size);
  if (path.empty()) return 0;
  auto doc = TIniDocument::LoadForUpdate(path);
  if (!doc) return 0;
  volatile size_t sink = doc->Keys("Player").size() + doc->Value("Player", "Volume").value_or("").size();
  doc->RemoveKey("Player", "Skin");
  doc->RemoveSection("Equalizer");
  doc->SetValue("Player", "Volume", "7");
  if (!doc->Save(copy.Path())) return 0;
  if (TIniDocument::Load(copy.Path()).Value("Player", "Volume") != "7") std::abort();
  (void)sink;
  return 0;
}
