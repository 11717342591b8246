#!/usr/bin/env bash
# Where tarq-player's time goes while it plays: `perf record` of the player under Xvfb playing the
# test piece into its null device, once with each spectrum kind and once with its window unmapped
# (nothing drawn, as when it is minimised or covered). Writes the section "profile-LABEL" of
# bench/README.md with the top entries of each run.
#   bench/profile.sh [BUILD_DIR] [LABEL]          (default: build, current)
# SECONDS_MEASURED (default 30) is the length of each recording; TOP (default 10) the entries kept.
set -uo pipefail
cd "$(dirname "$0")/.."
. tools/xsession.sh
. bench/lib.sh
build=${1:-build}
label=${2:-current}
player=${TARQ_PLAYER:-$build/app/tarq-player}
record_s=${SECONDS_MEASURED:-30}
top=${TOP:-10}

xs_have perf || { echo "profile.sh: perf is missing (apt-get install linux-perf)" >&2; exit 77; }
bench_player_session profile.sh sox lame
bench_make_piece "$work"

kind_names=(dots lines "vertical lines" bars "peak spots" scroll)

# The top entries of a recording: the functions that spent the most time themselves, and the
# share of the player's stages (the time spent in each and in what it called, from the DWARF
# call chains).
stages=(
  'TMMWaveOut::RefillHandler' 'TMMMPEGFile::BufferLoad' 'TMMEqualizer::BufferLoad' 'TMMConnector::ProcessData'
  'TSpectrumAnalyzer::RefreshPCMData' 'TSpectrumRenderer::DrawSpectrum' 'TMMSpectrum::Present'
  'QWidgetRepaintManager::paintAndFlush' 'TMMSpectrum::paintEvent' 'TMMBitmapSlider::paintEvent'
  'QBackingStore::beginPaint' 'QBackingStore::flush' 'QXcbConnection::sync'
  'TMusicPlayer::MMHiTimerTimer' 'TWaveOutDevice::Run' '(anonymous namespace)::Tick' 'TSpectrumAnalyzer::PeakTick'
)
top_entries() {  # perf-data
  echo "Self:"
  echo
  echo '```'
  perf report -i "$1" --stdio --no-children --sort dso,sym -g none 2>/dev/null | grep -E '^ +[0-9]' |
    head -"$top" | sed -E 's/ +- +- *$//; s/ +$//; s/\[\.\] |\[k\] //' |
    awk '{ printf "%7s  %-22s %s\n", $1, $2, substr($0, index($0, $3)) }'
  echo '```'
  echo
  echo "Stages, inclusive:"
  echo
  echo '```'
  perf report -i "$1" --stdio --children --sort sym -g none 2>/dev/null | grep -E '^ +[0-9]' >"$work/inclusive"
  local stage share
  for stage in "${stages[@]}"; do
    share=$(awk -v s="$stage" '{ name = $0; sub(/^ *[0-9.]+% +[0-9.]+% +\[.\] /, "", name); sub(/ +$/, "", name) } name == s { print $1; exit }' "$work/inclusive")
    printf '%7s  %s\n' "${share:-0.00%}" "$stage"
  done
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
  echo "The player: \`$player\`."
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
bench_write_section "$bench_report" "profile-$label" <"$work/section"
cat "$work/section"
