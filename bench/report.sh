#!/usr/bin/env bash
# Measures the player and tarq-render beside other Linux players run the same way, and writes
# bench/README.md. Needs no sound card: every player plays into a clock-paced null device.
#   bench/report.sh [BUILD_DIR]        (default: build)
# TARQ_PLAYER / TARQ_RENDER override the programs' paths; SECONDS_PLAYING (default 10) the
# length of the playing measurement; RUNS (default 3) the repetitions of each timing.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
player=${TARQ_PLAYER:-$build/app/tarq-player}
render=${TARQ_RENDER:-$build/app/tarq-render}
playing_s=${SECONDS_PLAYING:-10}
runs=${RUNS:-3}
out=bench/README.md

work=$(mktemp -d)
cleanup() {
  xs_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

. tools/xsession.sh
have() { xs_have "$1"; }
calc() { awk "BEGIN { printf \"%.${2:-2}f\", $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# ---- The test piece: three minutes of chords and noise, 44.1 kHz stereo, 192 kbit/s ----------
piece_s=180
sox -n -r 44100 -c 2 -b 16 "$work/piece.wav" synth $piece_s \
    sine 220 sine 277 sine 330 pinknoise tremolo 3 40 gain -8 2>/dev/null
lame --quiet -b 192 "$work/piece.wav" "$work/piece.mp3"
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

# ---- The GUI players under Xvfb ----------------------------------------------------------------
gui_note=""
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
peak_kib() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status" 2>/dev/null; }

# One start: "start-up seconds, CPU percent over the playing period, peak MiB" or empty.
measure_gui() {  # command...
  local t0 pid start ticks0 ticks1 t1 t2 peak hz
  hz=$(getconf CLK_TCK)
  t0=$(xs_now)
  "$@" >/dev/null 2>&1 &
  pid=$!
  xs_wait_painted "$pid" >/dev/null || { xs_stop_pid "$pid"; return; }
  start=$(calc "$(xs_now) - $t0" 3)
  ticks0=$(cpu_ticks "$pid"); t1=$(xs_now)
  sleep "$playing_s"
  ticks1=$(cpu_ticks "$pid"); t2=$(xs_now); peak=$(peak_kib "$pid")
  xs_stop_pid "$pid"; wait "$pid" 2>/dev/null
  [ -n "$ticks1" ] || return
  echo "$start $(calc "100 * ($ticks1 - $ticks0) / $hz / ($t2 - $t1)" 1) $((peak / 1024))"
}

gui_row() {  # name, command...
  local name=$1; shift
  local starts=() cpus=() mems=() line
  for _ in $(seq "$runs"); do
    line=$(measure_gui "$@")
    [ -n "$line" ] || continue
    read -r s c m <<<"$line"
    starts+=("$s"); cpus+=("$c"); mems+=("$m")
  done
  if [ ${#starts[@]} -eq 0 ]; then echo "| $name | failed to show a window | | |"; return; fi
  echo "| $name | $(printf '%s\n' "${starts[@]}" | median) s | $(printf '%s\n' "${cpus[@]}" | median) % | $(printf '%s\n' "${mems[@]}" | median) MiB |"
}

audacious_home() {  # a private settings folder whose only output is SDL (its dummy driver is paced)
  local home=$work/audacious
  mkdir -p "$home/.config/audacious"
  sox -n -r 44100 -c 2 -b 16 "$work/short.wav" synth 0.2 sine 440 2>/dev/null
  HOME=$home XDG_CONFIG_HOME=$home/.config timeout 20 audacious -H -q "$work/short.wav" >/dev/null 2>&1
  python3 - "$home/.config/audacious/plugin-registry" <<'EOF'
import sys
path = sys.argv[1]; lines = open(path).read().split('\n'); kind = None
for i, line in enumerate(lines):
    word = line.split(' ', 1)[0]
    if word in ('output', 'input', 'general', 'effect', 'transport', 'playlist', 'visualization', 'iface'):
        kind = line.split('/')[-1] if word == 'output' else None
    if kind and line.startswith('enabled '):
        lines[i] = 'enabled ' + ('1' if kind == 'sdlout.so' else '0')
open(path, 'w').write('\n'.join(lines))
EOF
  echo "$home"
}

gui_rows=()
# A private runtime folder: a player already running elsewhere must not take the file over.
mkdir -m 700 "$work/run"
if xs_start_xvfb && have xdotool && have import; then
  if [ -x "$player" ]; then
    gui_rows+=("$(gui_row 'tarq-player (spectrum: bars, TARQ_AUDIO_DEVICE=null)' \
      env TARQ_AUDIO_DEVICE=null TARQ_PLAYER_HOME="$work/tarq-home" XDG_RUNTIME_DIR="$work/run" "$player" "$mp3")")
  else
    gui_rows+=("| tarq-player | not built ($player) | | |")
  fi
  if have audacious; then
    ahome=$(audacious_home)
    gui_rows+=("$(gui_row 'audacious (Qt interface, SDL output on its dummy driver)' \
      env HOME="$ahome" XDG_CONFIG_HOME="$ahome/.config" SDL_AUDIODRIVER=dummy audacious -Q "$mp3")")
  else
    gui_rows+=("| audacious | not installed (apt-get install audacious) | | |")
  fi
else
  gui_note="Xvfb, xdotool or ImageMagick's import is missing: the window measurements were skipped."
fi

# ---- The report ----------------------------------------------------------------------------------
{
  echo "# Performance report"
  echo
  echo "Programs: \`$player\`, \`$render\`."
  echo "Written by \`bench/report.sh $*\` on $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')),"
  echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end (the machine is shared, so figures vary from run to run)."
  echo "Re-run with \`bench/report.sh [BUILD_DIR]\`; it needs no sound card. The micro-benchmarks of the"
  echo "library are the \`build/bench/bench_*\` programs, each of which prints its own reference."
  echo
  echo "The test piece: ${piece_s} s of chords and pink noise, 44.1 kHz stereo, encoded by \`lame -b 192\`."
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
  echo
  echo "## Playing in a window"
  echo
  echo "Each player is started under Xvfb (1024×768×24) with the MP3 on its command line, $runs times; medians."
  echo "Start-up is the time from starting the program until a visible window of it holds more than eight"
  echo "colours (polled every 20 ms with \`xdotool\` and \`import\`, so about 0.1 s coarse). CPU is the"
  echo "process's user + system time over the next ${playing_s} s of playing, as a share of one core"
  echo "(from /proc/PID/stat); memory is its peak resident size (VmHWM). Both players write their sound"
  echo "to a device that throws it away at the real-time pace: tarq-player's \`null\` device, and"
  echo "Audacious's SDL output on SDL's \`dummy\` driver. Audacious shows no spectrum by default; tarq-player"
  echo "draws its spectrum while playing."
  echo
  if [ -n "$gui_note" ]; then
    echo "$gui_note"
  else
    echo "| player | start-up to a painted window | CPU while playing | peak memory |"
    echo "|---|---|---|---|"
    printf '%s\n' "${gui_rows[@]}"
  fi
} >"$out"
cat "$out"
