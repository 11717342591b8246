#pragma once
// A private ALSA configuration for tests: ALSA's own software PCMs, no sound card needed.
// "tarq_tap" writes every frame it is given to a raw file and passes it on to a null PCM;
// "default" is a null PCM as well.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TAlsaTestConfig {
 public:
  // ALSA reloads its configuration when the path changes, so each set-up gets its own file.
  explicit TAlsaTestConfig(const std::filesystem::path& Dir, bool WithDefault = true) : FTapFile(Dir / "tap.raw") {
    const std::filesystem::path conf = Dir / (WithDefault ? "asound.conf" : "asound-nodefault.conf");
    std::ofstream(conf) << "pcm.tarq_null { type null }\n"
                        << (WithDefault ? "pcm.!default { type null }\n" : "pcm.!default { type tarq_missing }\n")
                        << "pcm.tarq_tap {\n  type file\n  slave.pcm \"tarq_null\"\n  file \"" << FTapFile.string()
                        << "\"\n  format \"raw\"\n}\n";
    if (const char* old = std::getenv("ALSA_CONFIG_PATH")) FOld = old, FHadOld = true;
    setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
  }
  ~TAlsaTestConfig() {
    if (FHadOld) setenv("ALSA_CONFIG_PATH", FOld.c_str(), 1);
    else unsetenv("ALSA_CONFIG_PATH");
  }
  const std::filesystem::path& TapFile() const { return FTapFile; }

 private:
  std::filesystem::path FTapFile;
  std::string FOld;
  bool FHadOld = false;
};
