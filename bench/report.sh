#!/usr/bin/env bash
# Measures tarq-render, the player's whole chain, beside mpg123 decoding the same MP3, and writes
# the "report" section of bench/README.md (bench/players.sh writes the players' comparison,
# bench/profile.sh the profiles). Needs no sound card.
#   bench/report.sh [BUILD_DIR]        (default: build)
# TARQ_RENDER overrides the program's path; RUNS (default 3) the repetitions of each timing.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
render=${TARQ_RENDER:-$build/app/tarq-render}
runs=${RUNS:-3}
out=bench/README.md

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. tools/xsession.sh
. bench/lib.sh
have() { xs_have "$1"; }

bench_make_piece "$work"
piece_s=$bench_piece_seconds
mp3="$work/piece.mp3"

# ---- Decoding throughput ---------------------------------------------------------------------
# Best wall time of RUNS runs, and the user+system CPU time of that run: "seconds cpu".
time_best() {
  local best="" line
  for _ in $(seq "$runs"); do
    /usr/bin/time -o "$work/time" -f '%e %U %S %M' "$@" >/dev/null 2>&1 || continue
    line=$(tail -1 "$work/time")
    read -r wall user sys rss <<<"$line"
    [ -z "$best" ] || awk "BEGIN { exit !($wall < ${best%% *}) }" && best="$wall $(calc "$user + $sys") $rss"
  done
  echo "$best"
}

decode_row() {  # name, command...
  local name=$1; shift
  read -r wall cpu rss <<<"$(time_best "$@")"
  if [ -z "${wall:-}" ]; then echo "| $name | failed | | | |"; return; fi
  echo "| $name | $wall s | $cpu s | $(calc "$piece_s / ($wall > 0 ? $wall : 0.01)" 0)× | $((rss / 1024)) MiB |"
}

decode_rows=()
if [ -x "$render" ]; then
  decode_rows+=("$(decode_row 'tarq-render (the player chain: decoder, 16-bit converter, equalizer, volume)' "$render" "$mp3" "$work/render.wav")")
  decode_rows+=("$(decode_row 'tarq-render --no-eq' "$render" --no-eq "$mp3" "$work/render.wav")")
else
  decode_rows+=("| tarq-render | not built ($render) | | | |")
fi
if have mpg123; then
  decode_rows+=("$(decode_row 'mpg123 -w (decode to 44.1 kHz WAV)' mpg123 -q -w "$work/mpg123.wav" "$mp3")")
else
  decode_rows+=("| mpg123 | not installed | | | |")
fi

# ---- The report ----------------------------------------------------------------------------------
{
  echo "Programs: \`$render\`; the players' comparison and profiles are in the sections below."
  echo "Written by \`bench/report.sh $*\` on $(date -u '+%Y-%m-%d %H:%M UTC'); $(bench_machine_line)"
  echo "at the end (the machine is shared, so figures vary from run to run)."
  echo "Re-run with \`bench/report.sh [BUILD_DIR]\`, \`bench/players.sh [BUILD_DIR]\` and"
  echo "\`bench/profile.sh [BUILD_DIR] LABEL\`; each rewrites its own section of this file and keeps the"
  echo "others. None needs a sound card. The micro-benchmarks of the library are the \`build/bench/bench_*\`"
  echo "programs, each of which prints its own reference."
  echo
  echo "The test piece of every section: ${piece_s} s of chords and pink noise, 44.1 kHz stereo, encoded by \`lame -b 192\`."
  echo
  echo "## Decoding an MP3 to a WAV file"
  echo
  echo "Best of $runs runs; CPU is user + system time of that run; speed is audio seconds per wall-clock second."
  echo "tarq-render runs the player's own chain (decoder, 16-bit converter, equalizer, volume, and the"
  echo "wave output on its capture device) into a file; mpg123 decodes alone. \`--no-eq\` leaves the equalizer out."
  echo
  echo "| program | wall time | CPU time | speed | peak memory |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${decode_rows[@]}"
} | bench_write_section "$out" report
sed -n '/<!-- section report -->/,/<!-- end report -->/p' "$out"
