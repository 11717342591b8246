#!/usr/bin/env bash
# Configures a clang build with the address and undefined-behaviour sanitizers and libFuzzer
# coverage in every library (TARQ_FUZZ) and builds the given targets in it, by default every
# libFuzzer harness of tools/fuzz (target tarq_fuzzers, into BUILD/tools/fuzz/). The same folder
# builds the test suites under the sanitizers: scripts/test-hardening builds both there, so each
# library is compiled once. tools/fuzz/run.sh runs the harnesses.
#   TARQ_FUZZ_BUILD_DIR   the build folder (default build-fuzz)
#   TARQ_JOBS             parallel jobs (default 2)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${TARQ_FUZZ_BUILD_DIR:-build-fuzz}
targets=("$@"); [ ${#targets[@]} -gt 0 ] || targets=(tarq_fuzzers)
# -O1 and line tables only compile quicker than -O2 -g; the sanitizers' reports still name file
# and line, and assertions stay on.
flags="-O1 -gline-tables-only"
CC=clang CXX=clang++ scripts/configure "$out" -DTARQ_FUZZ=ON -DTARQ_BUILD_BENCH=OFF \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags"
cmake --build "$out" -j "${TARQ_JOBS:-2}" --target "${targets[@]}"
