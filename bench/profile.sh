#!/usr/bin/env bash
# Where tarq-player's time goes while it plays: `perf record` of the player under Xvfb playing the
# test piece into its null device, once with each spectrum kind and once with its window unmapped
# (nothing drawn, as when it is minimised or covered). Writes the section "profile-LABEL" of
# bench/README.md with the top entries of each run.
#   bench/profile.sh [BUILD_DIR] [LABEL]          (default: build, current)
# SECONDS_MEASURED (default 30) is the length of each recording; TOP (default 8) the entries kept.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
label=${2:-current}
player=${TARQ_PLAYER:-$build/app/tarq-player}
record_s=${SECONDS_MEASURED:-30}
top=${TOP:-10}
out=bench/README.md

. tools/xsession.sh
. bench/lib.sh

for tool in perf Xvfb xdotool import sox lame; do
  xs_have "$tool" || { echo "profile.sh: $tool is missing (apt-get install linux-perf)" >&2; exit 77; }
done
[ -x "$player" ] || { echo "profile.sh: $player is not built" >&2; exit 1; }
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && xs_stop_pid "$pid"; xs_stop_xvfb; rm -rf "$work"' EXIT
bench_make_piece "$work"
mkdir -m 700 "$work/run"
xs_start_xvfb 1024x768x24 || { echo "profile.sh: Xvfb did not start" >&2; exit 77; }

kind_names=(dots lines "vertical lines" bars "peak spots" scroll)

# The top entries of a recording: by thread, by the time spent in the function itself, and by
# the time spent in it and in what it called (from the DWARF call chains; entries above half are
# the threads' loops themselves and are left out).
top_entries() {  # perf-data
  local columns='{ printf "%7s  %-22s %s\n", $1, $2, substr($0, index($0, $3)) }'
  echo "By thread:"
  echo
  echo '```'
  perf report -i "$1" --stdio --no-children --sort comm -g none 2>/dev/null | grep -E '^ +[0-9]' | head -"$top" | sed 's/ \+$//'
  echo '```'
  echo
  echo "Self:"
  echo
  echo '```'
  perf report -i "$1" --stdio --no-children --sort dso,sym -g none 2>/dev/null | grep -E '^ +[0-9]' |
    head -"$top" | sed -E 's/ +- +- *$//; s/ +$//; s/\[\.\] |\[k\] //' | awk "$columns"
  echo '```'
  echo
  echo "Inclusive:"
  echo
  echo '```'
  perf report -i "$1" --stdio --children --sort sym -g none 2>/dev/null | grep -E '^ +[0-9]' |
    awk '$1 + 0 < 50' | grep -v -E '\(inlined\)|std::function|_M_invoke|start_thread|clone3|\[k\] ' |
    head -"$top" | sed -E 's/ +- +- *$//; s/ +$//' | cut -c1-140
  echo '```'
}

profile_run() {  # kind | hidden
  local kind=$1 home=$work/home-$1 wid t0 t1 hz=$(getconf CLK_TCK)
  mkdir -p "$home"
  printf '[Setting]\nSpectrum=%s\n' "$([ "$kind" = hidden ] && echo 3 || echo "$kind")" >"$home/player.ini"
  env TARQ_AUDIO_DEVICE=null TARQ_PLAYER_HOME="$home" XDG_RUNTIME_DIR="$work/run" "$player" "$work/piece.mp3" >/dev/null 2>&1 &
  pid=$!
  wid=$(xs_wait_painted "$pid") || { echo "no window"; xs_stop_pid "$pid"; pid=""; return; }
  [ "$kind" = hidden ] && xdotool windowunmap "$wid"
  sleep 2
  t0=$(cpu_ticks "$pid")
  x0=$(cpu_ticks "$XS_XVFB_PID")
  perf record -q -e cpu-clock -F 2000 --call-graph dwarf,16384 -p "$pid" -o "$work/perf.data" -- sleep "$record_s" >/dev/null 2>&1
  t1=$(cpu_ticks "$pid")
  x1=$(cpu_ticks "$XS_XVFB_PID")
  xs_stop_pid "$pid"; wait "$pid" 2>/dev/null; pid=""
  echo "CPU while recorded: player $(calc "100 * ($t1 - $t0) / $hz / $record_s" 1) % of a core, X server $(calc "100 * ($x1 - $x0) / $hz / $record_s" 1) % (perf's own unwinding included)."
  echo
  top_entries "$work/perf.data"
}

{
  echo "## Profile: $label"
  echo
  echo "Written by \`bench/profile.sh $*\` on $(date -u '+%Y-%m-%d %H:%M UTC'); $(bench_machine_line)."
  echo "\`perf record -e cpu-clock -F 2000 --call-graph dwarf\` of the running player for ${record_s} s, 2 s after its"
  echo "window was painted, playing the test piece (${bench_piece_seconds} s MP3) into the null device under Xvfb. Shares are"
  echo "of the player's samples (all its threads); the X server is not in them."
  for kind in 3 0 1 2 4 5 hidden; do
    echo
    if [ "$kind" = hidden ]; then echo "### Window unmapped (nothing drawn)"; else echo "### Spectrum: ${kind_names[$kind]}"; fi
    echo
    profile_run "$kind"
  done
} >"$work/section"
bench_write_section "$out" "profile-$label" <"$work/section"
cat "$work/section"
