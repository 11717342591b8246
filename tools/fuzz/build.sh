#!/usr/bin/env bash
# Builds the wave file fuzzer with clang (libFuzzer, address and undefined-behaviour
# sanitizers) into build-fuzz/wave_info_fuzzer. Run it for example with
#   build-fuzz/wave_info_fuzzer -max_len=4096 CORPUS_DIR SEED_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-fuzz
mkdir -p "$out"
sources=(
  tools/fuzz/WaveInfoFuzzer.cpp
  platform/mmio/*.cpp platform/msgloop/*.cpp platform/sync/*.cpp
  engine/WaveFormat.cpp engine/MulDiv.cpp engine/GlobalMem.cpp engine/ValueHelpers.cpp
  engine/FormatText.cpp engine/LibraryTexts.cpp
  sources/WaveIO*.cpp sources/Riff*.cpp sources/Wave.cpp sources/WaveFileOps.cpp
)
clang++ -std=c++20 -O1 -g -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer "${sources[@]}" -pthread -o "$out/wave_info_fuzzer"
echo "$out/wave_info_fuzzer"
