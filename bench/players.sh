#!/usr/bin/env bash
# tarq-player beside the players its users would pick instead (Audacious and qmmp, installed from
# Debian when missing), all under one Xvfb, all playing the same MP3 into an output that throws
# the sound away at the real-time pace; the runs are interleaved, ROUNDS rounds of each.
# Writes the "players" section of bench/README.md.
#   bench/players.sh [BUILD_DIR]          (default: build)
# TARQ_PLAYER overrides the player's path; ROUNDS (default 3) the rounds; SECONDS_MEASURED
# (default 10) the length of each measurement, playing and paused.
set -uo pipefail
cd "$(dirname "$0")/.."
# Audacious takes its pause over the session bus: the whole run gets a private one.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
build=${1:-build}
player=${TARQ_PLAYER:-$build/app/tarq-player}
rounds=${ROUNDS:-3}
window_s=${SECONDS_MEASURED:-10}
settle_s=2
out=bench/README.md

. tools/xsession.sh
. bench/lib.sh

install_peers() {
  local missing=() p
  for p in audacious qmmp; do xs_have "$p" || missing+=("$p"); done
  xs_have audtool || missing+=(audacious)
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

install_peers || echo "players.sh: could not install Audacious and qmmp; they are left out" >&2
bench_player_session players.sh sox lame python3
bench_make_piece "$work"
mp3=$work/piece.mp3

# ---- The players ---------------------------------------------------------------------------------
kind_names=(dots lines "vertical lines" bars "peak spots" scroll)
configs=()
for kind in 3 0 1 2 4 5; do configs+=("tarq:$kind"); done
configs+=(tarq:hidden)
xs_have audacious && xs_have audtool && configs+=(audacious:on audacious:off)
xs_have qmmp && configs+=(qmmp:on qmmp:off)

label_of() {
  case $1 in
    tarq:hidden) echo "tarq-player, bars, window unmapped (as minimised or covered)" ;;
    tarq:*) echo "tarq-player, ${kind_names[${1#tarq:}]}" ;;
    audacious:on) echo "Audacious, spectrum analyzer on" ;;
    audacious:off) echo "Audacious, no visualization" ;;
    qmmp:on) echo "qmmp, analyzer on" ;;
    qmmp:off) echo "qmmp, no visualization" ;;
  esac
}

# A settings folder for a configuration, made once before the runs (the peers write theirs on a
# first start, which is not measured).
prepare() {  # config folder
  local home=$2
  mkdir -p "$home"
  case $1 in
    tarq:*)
      local kind=${1#tarq:}
      [ "$kind" = hidden ] && kind=3
      printf '[Setting]\nSpectrum=%s\n' "$kind" >"$home/player.ini"
      ;;
    audacious:*)
      audacious_home "$home" >/dev/null
      # The Qt interface's own spectrum analyzer sits in its info bar.
      printf '[qtui]\ninfoarea_show_vis=%s\n' "$([ "$1" = audacious:on ] && echo TRUE || echo FALSE)" \
        >>"$home/.config/audacious/config"
      ;;
    qmmp:*)
      # Its default, skinned interface; its null output is paced by the clock. A first start
      # writes the plugin cache, so the measured starts are all warm ones.
      mkdir -p "$home/.qmmp"
      printf '[Output]\ncurrent_plugin=null\n\n[Skinned]\nvis_type=%s\n' \
        "$([ "$1" = qmmp:on ] && echo Analyzer || echo Off)" >"$home/.qmmp/qmmprc"
      env HOME="$home" XDG_CONFIG_HOME="$home/.config" qmmp "$mp3" >/dev/null 2>&1 &
      local first=$!
      sleep 4
      env HOME="$home" XDG_CONFIG_HOME="$home/.config" qmmp --quit >/dev/null 2>&1
      xs_eventually 10 ended "$first" || xs_stop_pid "$first"
      wait "$first" 2>/dev/null
      ;;
  esac
}

# Starts the player of a configuration in the background on a copy of its settings; sets pid.
launch() {  # config home
  local home=$2
  case $1 in
    tarq:*)
      env TARQ_AUDIO_DEVICE=null TARQ_PLAYER_HOME="$home" XDG_RUNTIME_DIR="$work/run" "$player" "$mp3" >/dev/null 2>&1 &
      ;;
    audacious:*)
      env HOME="$home" XDG_CONFIG_HOME="$home/.config" SDL_AUDIODRIVER=dummy audacious -Q "$mp3" >/dev/null 2>&1 &
      ;;
    qmmp:*)
      env HOME="$home" XDG_CONFIG_HOME="$home/.config" qmmp "$mp3" >/dev/null 2>&1 &
      ;;
  esac
  pid=$!
}

pause_player() {  # config window home
  case $1 in
    tarq:hidden)  # its button is clicked on the window shown for the moment
      xdotool windowmap --sync "$2"
      xs_click "$2" 67 103
      xdotool windowunmap --sync "$2"
      ;;
    tarq:*) xs_click "$2" 67 103 ;;
    audacious:*) audtool playback-pause ;;
    qmmp:*) env HOME="$3" XDG_CONFIG_HOME="$3/.config" qmmp --pause >/dev/null 2>&1 ;;
  esac
}

# The process's and the X server's CPU ticks and the process's switches at this moment.
sample() {  # file-prefix
  cpu_ticks "$pid" >"$1.cpu"
  cpu_ticks "$XS_XVFB_PID" >"$1.xcpu"
  switches_by_thread "$pid" >"$1.switches"
}
# "player-cpu-% x-cpu-% switches-per-s" between two samples over the seconds.
between() {  # prefix-before prefix-after seconds
  local hz
  hz=$(getconf CLK_TCK)
  echo "$(calc "100 * ($(cat "$2.cpu") - $(cat "$1.cpu")) / $hz / $3" 2)" \
       "$(calc "100 * ($(cat "$2.xcpu") - $(cat "$1.xcpu")) / $hz / $3" 2)" \
       "$(calc "$(switches_between "$1.switches" "$2.switches") / $3" 1)"
}

# One run: "start-up cpu x-cpu wake-ups-playing wake-ups-paused peak-MiB threads anonymous-MiB
# file-backed-MiB",
# or nothing when the player showed no window.
measure() {  # config run-number
  local t0 wid start s=$work/s home=$work/home-$2
  cp -a "$work/config-${1/:/-}" "$home"
  t0=$(xs_now)
  launch "$1" "$home"
  wid=$(xs_wait_painted "$pid") || { xs_stop_pid "$pid"; pid=""; return; }
  start=$(calc "$(xs_now) - $t0" 3)
  [ "$1" = tarq:hidden ] && xdotool windowunmap "$wid"
  sleep $settle_s
  sample "$s.1"; sleep "$window_s"; sample "$s.2"
  read -r cpu xcpu wake_playing <<<"$(between "$s.1" "$s.2" "$window_s")"
  pause_player "$1" "$wid" "$home"
  sleep $settle_s
  sample "$s.3"; sleep "$window_s"; sample "$s.4"
  read -r _ _ wake_paused <<<"$(between "$s.3" "$s.4" "$window_s")"
  read -r anon filed <<<"$(resident_split_kib "$pid")"
  echo "$start $cpu $xcpu $wake_playing $wake_paused $(calc "$(peak_kib "$pid") / 1024" 1)" \
       "$(thread_count "$pid") $(calc "$anon / 1024" 1) $(calc "$filed / 1024" 1)"
  xs_stop_pid "$pid"
  wait "$pid" 2>/dev/null
  pid=""
}

ended() { ! kill -0 "$1" 2>/dev/null; }
for config in "${configs[@]}"; do prepare "$config" "$work/config-${config/:/-}"; done
results=$work/results
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
run=0
for round in $(seq "$rounds"); do
  for config in "${configs[@]}"; do
    run=$((run + 1))
    line=$(measure "$config" "$run")
    echo "round $round $(label_of "$config"): ${line:-no window}" >&2
    [ -n "$line" ] && echo "$config $line" >>"$results"
  done
done

# ---- The report ----------------------------------------------------------------------------------
# The median of one column (2 = start-up ... 10 = file-backed) over a configuration's rounds.
med() { awk -v c="$1" -v col="$2" '$1 == c { print $col }' "$results" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "–"; else printf "%.2f×", a / b }'; }
# CPU of the player and the X server together.
total_cpu() { local a b; a=$(med "$1" 3); b=$(med "$1" 4); [ -n "$a" ] && calc "$a + $b" 2; }
lower() { printf '%s\n' "$@" | grep -v '^$' | sort -g | head -1; }

peers=()
for c in audacious:on audacious:off qmmp:on qmmp:off; do [ -n "$(med "$c" 2)" ] && peers+=("$c"); done
lighter_memory=$(lower $(for c in "${peers[@]}"; do med "$c" 7; done))
faster_start=$(lower $(for c in "${peers[@]}"; do med "$c" 2; done))

{
  echo "## tarq-player beside Audacious and qmmp"
  echo
  echo "Written by \`bench/players.sh $*\` on $(date -u '+%Y-%m-%d %H:%M UTC'); $(bench_machine_line) at the"
  echo "end ($load_start at the start). The machine is shared: CPU shares move with the load; wake-ups and"
  echo "memory hardly do."
  echo
  echo "Every player is started under one Xvfb (1024×768×24) with the test piece on its command line; the"
  echo "configurations take turns, $rounds rounds of each; medians. tarq-player plays into its \`null\`"
  echo "device, Audacious (Qt interface) into SDL's \`dummy\` driver, qmmp (skinned interface) into its"
  echo "\`null\` output: each throws the sound away at the real-time pace. Audacious's analyzer is the one in"
  echo "the Qt interface's info bar; qmmp's is the one in its skinned main window. tarq-player's kind is the"
  echo "stored style in its settings file."
  echo
  echo "Start-up: from starting the program until a visible window of it holds more than eight colours"
  echo "(polled with \`xdotool\` and \`import\`, so about 0.05 s coarse). After ${settle_s} s: CPU over ${window_s} s"
  echo "playing, as a share of one core, of the player and of the X server (user + system time from"
  echo "/proc/PID/stat); wake-ups are the context switches of all the player's threads per second"
  echo "(voluntary + involuntary, /proc/PID/task/*/status), playing and then paused (after the pause"
  echo "button, \`audtool playback-pause\` or \`qmmp --pause\`, and ${settle_s} s). Memory: peak resident size"
  echo "(VmHWM), and the resident size at the end split into anonymous pages (heap, stacks, relocated"
  echo "data: the process's own) and file-backed ones (program and library pages, which any other"
  echo "program mapping the same libraries shares; one player runs at a time here, so PSS would count"
  echo "them whole) from /proc/PID/smaps_rollup."
  echo
  echo "| player | start-up | CPU player | CPU X server | wake-ups/s playing | wake-ups/s paused | peak memory | anonymous | file-backed | threads |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  for c in "${configs[@]}"; do
    [ -n "$(med "$c" 2)" ] || { echo "| $(label_of "$c") | no window | | | | | | | | |"; continue; }
    echo "| $(label_of "$c") | $(med "$c" 2) s | $(med "$c" 3) % | $(med "$c" 4) % | $(med "$c" 5) | $(med "$c" 6) |" \
         "$(med "$c" 7) MiB | $(med "$c" 9) MiB | $(med "$c" 10) MiB | $(med "$c" 8) |"
  done
  echo
  echo "tarq-player against the peers: CPU of the player and the X server together, divided by the"
  echo "peer's; peak memory divided by the lighter peer's ($lighter_memory MiB), start-up by the faster"
  echo "peer's (${faster_start} s). Below 1× tarq-player costs less."
  echo
  header="| tarq-player |" rule="|---|"
  for p in "${peers[@]}"; do header+=" CPU ÷ $(label_of "$p") |"; rule+="---|"; done
  echo "$header peak memory ÷ lighter | start-up ÷ faster |"
  echo "$rule---|---|"
  for c in "${configs[@]}"; do
    [[ $c == tarq:* ]] && [ -n "$(med "$c" 2)" ] || continue
    row="| $(label_of "$c") |"
    for p in "${peers[@]}"; do row+=" $(ratio "$(total_cpu "$c")" "$(total_cpu "$p")") |"; done
    echo "$row $(ratio "$(med "$c" 7)" "$lighter_memory") | $(ratio "$(med "$c" 2)" "$faster_start") |"
  done
} | bench_write_section "$out" players
sed -n '/<!-- section players -->/,/<!-- end players -->/p' "$out"
