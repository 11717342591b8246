#pragma once
// Times whole programs for the benchmarks that set the player's chain beside a reference program:
// each iteration runs Command once and turns its wall time into a multiple of real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

// Seconds is the length of the audio the command handles; Best keeps the best rate reached
// (noise on a shared machine only slows a run).
inline void MeasureProgram(benchmark::State& State, double Seconds, double& Best, const std::string& Command) {
  for (auto _ : State) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(Command.c_str()) != 0) {
      State.SkipWithError(("failed: " + Command).c_str());
      return;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Best = std::max(Best, Seconds / wall);
    State.counters["x_realtime"] = Seconds / wall;
  }
}
