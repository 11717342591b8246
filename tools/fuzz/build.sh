#!/usr/bin/env bash
# Builds every libFuzzer harness of tools/fuzz with clang (address and undefined-behaviour
# sanitizers, libFuzzer coverage in every library they use) into build-fuzz/tools/fuzz/.
# tools/fuzz/run.sh runs them over their seeds and replays what they once found.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${TARQ_FUZZ_BUILD_DIR:-build-fuzz}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DTARQ_FUZZ=ON -DTARQ_BUILD_APP=OFF -DTARQ_BUILD_TESTS=OFF -DTARQ_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" -j "${TARQ_JOBS:-2}" --target tarq_fuzzers
