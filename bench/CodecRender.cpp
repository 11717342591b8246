// tarq-render with the player's default chain on a FLAC and an Opus file, beside the reference
// decoders writing the same files to WAV (`flac -d`, `opusdec`), all as whole programs in one
// run, alternating. The goal: the whole chain within 1.2x of the reference decoder alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ProgramTiming.h"

namespace {

// Length of the generated fixtures; also the audio seconds that every rate is measured against.
constexpr double kSeconds = 60.0;

// Set by MakeFixtures before any benchmark runs.
std::string gDir;
std::string gFlac;
std::string gOpus;
// The best rate each side reached (noise on a shared machine only slows).
double gFlacReference = 0, gFlacRender = 0, gOpusReference = 0, gOpusRender = 0;

// Files left by an earlier run are reused when both exist; only their presence is checked, not
// their content.
bool MakeFixtures() {
  gDir = (std::filesystem::temp_directory_path() / "tarq-bench-codec").string();
  std::filesystem::create_directories(gDir);
  gFlac = gDir + "/music.flac";
  gOpus = gDir + "/music.opus";
  if (std::filesystem::exists(gFlac) && std::filesystem::exists(gOpus)) return true;
  const std::string wav = gDir + "/music.wav";
  // The steps are joined with &&, so a failure at any step gives a nonzero status. The
  // intermediate WAV is removed either way.
  const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(kSeconds) +
                              " pinknoise sine 220-880 vol 0.4 2>/dev/null && flac -s -f -o '" + gFlac + "' '" + wav +
                              "' && opusenc --quiet --bitrate 128 '" + wav + "' '" + gOpus + "'";
  const bool ok = std::system(command.c_str()) == 0;
  std::filesystem::remove(wav);
  return ok;
}

// Every benchmark goes through here with the same audio length, each updating the best rate of its
// own side.
void Measure(benchmark::State& State, double& Best, const std::string& Command) {
  MeasureProgram(State, kSeconds, Best, Command);
}

// Both renders write to the same render.wav in the fixture directory, overwriting it each time.
std::string Render(const std::string& In) {
  return std::string("'") + TARQ_RENDER_EXE + "' '" + In + "' '" + gDir + "/render.wav'";
}

void BM_FlacDecode(benchmark::State& State) {
  Measure(State, gFlacReference, "flac -s -d -f -o '" + gDir + "/flac.wav' '" + gFlac + "'");
}
void BM_TarqRenderFlac(benchmark::State& State) { Measure(State, gFlacRender, Render(gFlac)); }
void BM_Opusdec(benchmark::State& State) {
  Measure(State, gOpusReference, "opusdec --quiet '" + gOpus + "' '" + gDir + "/opus.wav'");
}
void BM_TarqRenderOpus(benchmark::State& State) { Measure(State, gOpusRender, Render(gOpus)); }

// Each benchmark is registered twice in alternating order, so both sides see the same machine
// load: 3 iterations times 3 repetitions gives 9 runs per registration, 18 per benchmark.
BENCHMARK(BM_FlacDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRenderFlac)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Opusdec)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRenderOpus)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_FlacDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRenderFlac)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Opusdec)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRenderOpus)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  if (!MakeFixtures()) {
    std::fprintf(stderr, "bench_CodecRender: sox, flac and opusenc are needed to make the test files\n");
    return 1;
  }
  // The fixtures are made before the benchmark library parses the arguments.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Printed after Shutdown, when all best rates are final.
  std::printf("\nDecoding %.0f s of 44.1 kHz stereo to a WAV file, best of all runs:\n", kSeconds);
  std::printf("  flac -d                    %8.1f x real time\n", gFlacReference);
  std::printf("  tarq-render FLAC           %8.1f x real time\n", gFlacRender);
  // opusdec writes 48 kHz, while the FLAC path stays at 44.1 kHz.
  std::printf("  opusdec (48 kHz out)       %8.1f x real time\n", gOpusReference);
  std::printf("  tarq-render Opus           %8.1f x real time\n", gOpusRender);
  // The reference rate over the render rate, for example 200x over 180x gives 1.111, within the
  // goal. The guard avoids dividing by zero when the render side never reached a rate.
  if (gFlacRender > 0) std::printf("  FLAC chain cost / flac -d   %7.3f (goal <= 1.20)\n", gFlacReference / gFlacRender);
  if (gOpusRender > 0) std::printf("  Opus chain cost / opusdec   %7.3f (goal <= 1.20)\n", gOpusReference / gOpusRender);
  return 0;
}
