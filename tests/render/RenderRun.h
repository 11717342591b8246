#pragma once
// Runs tarq-render and the reference decoders, and reads what they produce.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/WavTestFile.h"

namespace rendertest {

struct TRun {
  int Status = -1;  // the exit status; -1 when the program did not exit normally
  std::string Out;
  std::string Err;
};

inline std::string Slurp(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The root mean square of the samples, on their own scale.
inline double Rms(const std::vector<int16_t>& Samples) {
  double sum = 0;
  for (const int16_t s : Samples) sum += static_cast<double>(s) * s;
  return Samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(Samples.size()));
}

inline std::string Quote(const std::string& Text) { return "'" + Text + "'"; }

// Runs tarq-render with Args (already quoted where needed); a run that takes longer than
// two minutes counts as a hang.
inline TRun Render(const std::string& Args, const std::string& Scratch) {
  const std::string out = Scratch + "/run.out";
  const std::string err = Scratch + "/run.err";
  const std::string command = "timeout 120 " + Quote(TARQ_RENDER_EXE) + " " + Args + " >" + Quote(out) + " 2>" + Quote(err);
  const int raw = std::system(command.c_str());
  TRun run;
  run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (run.Status == 124 || run.Status >= 128) run.Status = -1;
  run.Out = Slurp(out);
  run.Err = Slurp(err);
  return run;
}

// The "key: value" lines of --info.
inline std::map<std::string, std::string> InfoLines(const std::string& Text) {
  std::map<std::string, std::string> lines;
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) lines[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return lines;
}

inline bool ReadPipe16(const std::string& Command, std::vector<int16_t>& Out) {
  FILE* pipe = popen((Command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return false;
  Out.clear();
  int16_t buffer[4096];
  size_t n;
  while ((n = fread(buffer, sizeof(int16_t), 4096, pipe)) > 0) Out.insert(Out.end(), buffer, buffer + n);
  return pclose(pipe) == 0;
}

// mpg123's decode with the encoder's delay and padding kept, as the player's decoder keeps them.
inline bool Mpg123Decode(const std::string& Path, std::vector<int16_t>& Out) {
  return ReadPipe16("mpg123 -q --no-gapless -s " + Quote(Path), Out);
}

// The 16-bit samples of a rendered file.
inline bool RenderedSamples(const std::string& Path, std::vector<int16_t>& Samples, int& Channels, int& Rate) {
  wavtest::TTestWav wav;
  if (!wavtest::ReadWav(Path, wav)) return false;
  Channels = wav.Format[2] | wav.Format[3] << 8;
  Rate = static_cast<int>(wavtest::Le32(wav.Format.data() + 4));
  const int bits = wav.Format[14] | wav.Format[15] << 8;
  if (bits != 16) return false;
  Samples = wavtest::AsSamples(wav.Data);
  return true;
}

}  // namespace rendertest
