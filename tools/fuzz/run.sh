#!/usr/bin/env bash
# Runs the fuzz harnesses built by tools/fuzz/build.sh.
#   tools/fuzz/run.sh runs N [HARNESS...]    each harness N runs (the slow ones a share of N) from
#                                            a fixed seed over its seeds
#   tools/fuzz/run.sh replay [HARNESS...]    every input under tests/fuzz/regressions once
#   tools/fuzz/run.sh campaign HARNESS ARGS  an open-ended run (one core) keeping its corpus
# Seeds are the real-world files of ../shared/testdata of the harness's kind, linked (never
# copied) into the build folder at run time; without that folder the harnesses start empty.
# New crashes land in build-fuzz/crashes/ as HARNESS-crash-*; a reviewed one is committed as
# tests/fuzz/regressions/HARNESS/NAME once fixed.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${TARQ_FUZZ_BUILD_DIR:-build-fuzz}
bin=$out/tools/fuzz
testdata=${TARQ_TESTDATA_DIR:-$PWD/../shared/testdata}
regressions=tests/fuzz/regressions
all=(wave_info m3u pls xspf cue own_list ini bmp container_tag id3_tag mpeg_frames mpeg_stream codec_stream handover)

# The file name patterns of each harness's seeds, and the longest input worth mutating.
seed_patterns() {
  case $1 in
    wave_info) echo '*.wav *.bwf' ;;
    m3u|own_list) echo '*.m3u *.m3u8' ;;
    pls|ini) echo '*.pls *.ini' ;;
    xspf) echo '*.xspf' ;;
    cue) echo '*.cue' ;;
    bmp) echo '*.bmp' ;;
    container_tag|codec_stream) echo '*.flac *.oggflac *.ogg *.oga *.opus *.spx *.m4a *.mp4 *.ape *.wv *.wma *.asf *.aif *.aiff *.aac' ;;
    id3_tag) echo '*.mp3 *.id3' ;;
    mpeg_frames|mpeg_stream) echo '*.mp3 *.mp2 *.mp1 *.bit' ;;
    handover) echo '' ;;
    *) echo "unknown harness $1" >&2; exit 2 ;;
  esac
}
# Runs of a fixed-run job, from the job's N: the harnesses that open files or decode audio are
# slower by one or two orders of magnitude and get a share of N.
runs_for() {  # harness, N
  case $1 in
    codec_stream) echo $(($2 / 10)) ;;
    id3_tag|container_tag|mpeg_stream|bmp) echo $(($2 / 4)) ;;
    *) echo "$2" ;;
  esac
}
max_len() {
  case $1 in
    m3u|own_list|pls|ini|xspf|cue|handover) echo 16384 ;;
    *) echo 65536 ;;
  esac
}

# Seconds one input may take before it counts as a hang. TagLib's ASF reader walks up to 65535
# attributes of an object even when the object's bytes hold none: about 0.1 s in a normal build,
# but every one of its allocations captures a stack under the address sanitizer, so such an
# input of a few hundred bytes takes 20 s on an idle machine and more on a busy one.
time_limit() {
  case $1 in
    container_tag) echo 120 ;;
    *) echo 30 ;;
  esac
}

from_hex() {
  local hex=$1 i
  for ((i = 0; i < ${#hex}; i += 2)); do printf "\\x${hex:i:2}"; done
}

# Seeds of kinds the real-world files do not hold, written here.
made_seeds() {
  case $1 in
    bmp)
      # 2 x 2 pixels in 24 and in 32 bits, bottom-up, with a 40-byte information header.
      from_hex 424d46000000000000003600000028000000020000000200000001001800000000001000000000000000000000000000000000000000ff000000ff0000000000ffffffff0000 >"$2/rgb24.bmp"
      from_hex 424d46000000000000003600000028000000020000000200000001002000000000001000000000000000000000000000000000000000ff00000000ff00000000ff00ffffff00 >"$2/rgb32.bmp" ;;
    handover)
      printf 'TARQ-HANDOVER 1\n3\n15\n/music/song.mp3\n5\n-x\ny\n4\n\xff\xfe"q' >"$2/three-paths" ;;
  esac
}

# Links the harness's seeds into a folder of their own and prints its path.
seed_folder() {
  local dir=$out/seeds/$1
  rm -rf "$dir" && mkdir -p "$dir"
  made_seeds "$1" "$dir"
  if [ -d "$testdata" ] && [ -n "$(seed_patterns "$1")" ]; then
    local args=() first=1
    for pattern in $(seed_patterns "$1"); do
      [ $first -eq 1 ] || args+=(-o)
      args+=(-iname "$pattern"); first=0
    done
    find "$testdata" -type f \( "${args[@]}" \) -size -2M -print0 |
      while IFS= read -r -d '' file; do ln -s "$file" "$dir/$(echo "$file" | sha1sum | cut -c1-16)"; done
  fi
  # The harness's own regressions seed it too, so a fix stays under mutation.
  [ -d "$regressions/$1" ] && cp "$regressions/$1"/* "$dir"/ 2>/dev/null || true
  echo "$dir"
}

# No input of 64 KB has a reason to make a reader ask for 512 MB at once: a larger request is a
# size taken on trust from the input, and fails the run (libFuzzer's default limit is 2.5 GB).
common_flags() {
  mkdir -p "$out/crashes"
  echo "-max_len=$(max_len "$1") -timeout=$(time_limit "$1") -rss_limit_mb=2560 -malloc_limit_mb=512" \
       "-artifact_prefix=$out/crashes/$1- -print_final_stats=1"
}

run_fixed() {
  local n=$1; shift
  local harnesses=("$@"); [ ${#harnesses[@]} -gt 0 ] || harnesses=("${all[@]}")
  local failed=()
  for h in "${harnesses[@]}"; do
    local seeds scratch start runs
    runs=$(runs_for "$h" "$n")
    seeds=$(seed_folder "$h")
    scratch=$out/scratch/$h; rm -rf "$scratch"; mkdir -p "$scratch"
    start=$(date +%s)
    # shellcheck disable=SC2046
    if "$bin/${h}_fuzzer" $(common_flags "$h") -runs="$runs" -seed=1 "$scratch" "$seeds" >"$out/$h.log" 2>&1; then
      echo "fuzz $h: $runs runs, $(( $(date +%s) - start )) s, $(grep -c . <(ls "$seeds")) seeds"
    else
      echo "fuzz $h: FAILED (log: $out/$h.log)"; tail -40 "$out/$h.log"; failed+=("$h")
    fi
  done
  [ ${#failed[@]} -eq 0 ] || { echo "fuzz: failed: ${failed[*]}"; return 1; }
}

replay() {
  local harnesses=("$@"); [ ${#harnesses[@]} -gt 0 ] || harnesses=("${all[@]}")
  local failed=() count=0
  for h in "${harnesses[@]}"; do
    [ -d "$regressions/$h" ] || continue
    local files=("$regressions/$h"/*)
    count=$((count + ${#files[@]}))
    # shellcheck disable=SC2046
    "$bin/${h}_fuzzer" $(common_flags "$h") -runs=1 "${files[@]}" >"$out/$h-replay.log" 2>&1 ||
      { echo "replay $h: FAILED (log: $out/$h-replay.log)"; tail -40 "$out/$h-replay.log"; failed+=("$h"); }
  done
  echo "replay: $count inputs"
  [ ${#failed[@]} -eq 0 ] || { echo "replay: failed: ${failed[*]}"; return 1; }
}

campaign() {
  local h=$1; shift
  local seeds corpus=$out/corpus/$h flags
  seeds=$(realpath "$(seed_folder "$h")"); mkdir -p "$corpus"; corpus=$(realpath "$corpus")
  flags=$(common_flags "$h" | sed "s|-artifact_prefix=|-artifact_prefix=$PWD/|")
  # The worker writes its log (fuzz-0.log) into the current folder.
  local bin_path; bin_path=$(realpath "$bin/${h}_fuzzer")
  mkdir -p "$out/campaign/$h" && cd "$out/campaign/$h"
  # shellcheck disable=SC2086
  "$bin_path" $flags -jobs=1 -workers=1 "$@" "$corpus" "$seeds"
  cat fuzz-0.log
}

case ${1:-} in
  runs) shift; run_fixed "$@" ;;
  replay) shift; replay "$@" ;;
  campaign) shift; campaign "$@" ;;
  *) sed -n '2,11p' "$0" >&2; exit 2 ;;
esac
