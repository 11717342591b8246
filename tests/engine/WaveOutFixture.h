#pragma once
// Shared set-up for the wave output tests: the device list, a temporary folder, a chain
// source linked to a TMMWaveOut, and reading back what the capture device wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ChainSource.h"
#include "engine/MMWaveOut.h"
#include "platform/msgloop/MessageQueue.h"

class TScopedDevices {
 public:
  explicit TScopedDevices(const std::string& Devices) {
    if (const char* old = std::getenv("TARQ_AUDIO_DEVICE")) FOld = old, FHadOld = true;
    setenv("TARQ_AUDIO_DEVICE", Devices.c_str(), 1);
  }
  ~TScopedDevices() {
    if (FHadOld) setenv("TARQ_AUDIO_DEVICE", FOld.c_str(), 1);
    else unsetenv("TARQ_AUDIO_DEVICE");
  }

 private:
  std::string FOld;
  bool FHadOld = false;
};

inline std::filesystem::path MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarq-waveout-XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  return made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
}

inline std::vector<char> ReadFileBytes(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The data chunk of a WAV file the capture device wrote (44-byte header); empty if malformed.
inline std::vector<char> CapturedSamples(const std::filesystem::path& Path) {
  std::vector<char> bytes = ReadFileBytes(Path);
  if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF" || std::string(bytes.data() + 36, 4) != "data")
    return {};
  uint32_t size;
  std::memcpy(&size, bytes.data() + 40, 4);
  if (44 + static_cast<size_t>(size) > bytes.size()) return {};
  return std::vector<char>(bytes.begin() + 44, bytes.begin() + 44 + size);
}

class WaveOutTest : public ::testing::Test {
 protected:
  void SetUp() override { FDir = MakeTempDir(); }
  void TearDown() override {
    Out.reset();
    Source.reset();
    PumpMessages();
    FDevices.reset();
    std::filesystem::remove_all(FDir);
  }

  // Creates the output on Devices (kept for the test) and a source of Data linked to it.
  void Build(const std::string& Devices, std::vector<char> Data, int Rate = 44100, int Channels = 2) {
    FDevices = std::make_unique<TScopedDevices>(Devices);
    Source = std::make_unique<TChainSource>(16, Channels, Rate, std::move(Data));
    Out = std::make_unique<TMMWaveOut>();
    Out->SetInput(Source.get());
    Out->OnStop = [this](TComponent*) { ++Stops; };
    Out->OnError = [this](TComponent*) { ++Errors; };
  }

  std::string Capture(const char* Name, bool Fast = true) {
    return "capture:" + (FDir / Name).string() + (Fast ? ",fast" : "");
  }

  bool PumpUntilStopped(int TimeoutMs = 10000) {
    return PumpUntil([this] { return !Out->InState(wosPlay); }, TimeoutMs);
  }

  std::unique_ptr<TScopedDevices> FDevices;
  std::filesystem::path FDir;
  std::unique_ptr<TChainSource> Source;
  std::unique_ptr<TMMWaveOut> Out;
  int Stops = 0;
  int Errors = 0;
};
