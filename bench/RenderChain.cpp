// tarq-render with the player's default chain (file source, 16-bit converter, flat equalizer,
// volume, capture output with the player's 4 KiB buffers) beside `mpg123 -w` writing the same MP3 to a WAV file, both as whole
// programs, in one run. The goal: the whole chain costs at most 10% more than the decoder alone.
// With every band at 0 dB the equalizer's kernel is a single tap; a run with bands set shows
// the cost of the transforms beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ProgramTiming.h"

namespace {

constexpr double kSeconds = 60.0;

std::string gDir;
std::string gMp3;
// The best rate each side reached (noise on a shared machine only slows).
double gMpg123 = 0;
double gRender = 0;
double gRenderNoEq = 0;
double gRenderNoEqBig = 0;
double gRenderEqSet = 0;

bool MakeFixture() {
  gDir = (std::filesystem::temp_directory_path() / "tarq-bench-render").string();
  std::filesystem::create_directories(gDir);
  gMp3 = gDir + "/music.mp3";
  if (std::filesystem::exists(gMp3)) return true;
  const std::string wav = gDir + "/music.wav";
  const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(kSeconds) +
                              " pinknoise sine 220-880 vol 0.4 2>/dev/null && lame --quiet -b 192 '" + wav + "' '" +
                              gMp3 + "'";
  const bool ok = std::system(command.c_str()) == 0;
  std::filesystem::remove(wav);
  return ok;
}

void Measure(benchmark::State& State, double& Best, const std::string& Command) {
  MeasureProgram(State, kSeconds, Best, Command);
}

std::string RenderCommand(const std::string& Options) {
  return std::string("'") + TARQ_RENDER_EXE + "' " + Options + " '" + gMp3 + "' '" + gDir + "/render.wav'";
}

void BM_Mpg123Wave(benchmark::State& State) {
  Measure(State, gMpg123, "mpg123 -q -w '" + gDir + "/mpg123.wav' '" + gMp3 + "'");
}
void BM_TarqRender(benchmark::State& State) { Measure(State, gRender, RenderCommand("")); }
void BM_TarqRenderNoEq(benchmark::State& State) { Measure(State, gRenderNoEq, RenderCommand("--no-eq")); }
// Bands that are not all level: the equalizer filters through its transforms.
void BM_TarqRenderEqSet(benchmark::State& State) {
  Measure(State, gRenderEqSet, RenderCommand("--eq 3,0,0,0,0,0,-3"));
}
void BM_TarqRenderNoEqBig(benchmark::State& State) {
  Measure(State, gRenderNoEqBig, RenderCommand("--no-eq --buffer-size 65536"));
}

// Alternating, so every side sees the same machine load.
BENCHMARK(BM_Mpg123Wave)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRender)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRenderNoEq)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRenderEqSet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRenderNoEqBig)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Mpg123Wave)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRender)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRenderNoEq)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRenderEqSet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_TarqRenderNoEqBig)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  if (!MakeFixture()) {
    std::fprintf(stderr, "bench_RenderChain: sox and lame are needed to make the test file\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nRendering %.0f s of 44.1 kHz stereo MP3 (192 kbit/s) to a WAV file, best of all runs:\n", kSeconds);
  std::printf("  mpg123 -w                  %8.1f x real time\n", gMpg123);
  std::printf("  tarq-render (default)      %8.1f x real time\n", gRender);
  std::printf("  tarq-render --no-eq        %8.1f x real time\n", gRenderNoEq);
  std::printf("  ... --buffer-size 65536    %8.1f x real time\n", gRenderNoEqBig);
  std::printf("  tarq-render --eq 3,0,...,-3 %7.1f x real time\n", gRenderEqSet);
  if (gRender > 0 && gRenderNoEq > 0) {
    std::printf("  default chain cost / mpg123 %7.3f (goal <= 1.10)\n", gMpg123 / gRender);
    std::printf("  --no-eq chain cost / mpg123 %7.3f\n", gMpg123 / gRenderNoEq);
    if (gRenderNoEqBig > 0) std::printf("  ... 64 KiB buffers         %7.3f\n", gMpg123 / gRenderNoEqBig);
    if (gRenderEqSet > 0) std::printf("  bands set (transforms)     %7.3f\n", gMpg123 / gRenderEqSet);
  }
  return 0;
}
