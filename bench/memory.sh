#!/usr/bin/env bash
# Whether the player's memory grows from song to song: it plays a list of 100 short songs under
# Xvfb into its null device (real-time pace) while its resident size is sampled every second;
# the slope of a least-squares line through the samples, per song, says whether it grows. Run
# twice: with MP3 and WAV songs only, and with a third of them FLAC.
# Writes the "memory" section of bench/README.md.
#   bench/memory.sh [BUILD_DIR]       (default: build); SONGS (default 100), SONG_SECONDS (1)
set -uo pipefail
cd "$(dirname "$0")/.."
. tools/xsession.sh
. bench/lib.sh
build=${1:-build}
player=${TARQ_PLAYER:-$build/app/tarq-player}
songs=${SONGS:-100}
song_s=${SONG_SECONDS:-1}

bench_player_session memory.sh sox lame flac

# A list of the songs in the formats given, taken in turn.
make_list() {  # list-file format...
  local list=$1 i format
  shift
  local formats=("$@")
  for i in $(seq 0 $((songs - 1))); do
    format=${formats[$((i % ${#formats[@]}))]}
    local base=$work/songs/$format-$i
    sox -n -r 44100 -c 2 -b 16 "$base.wav" synth "$song_s" sine $((300 + 7 * i)) gain -12 2>/dev/null
    case $format in
      mp3) lame --quiet -b 128 "$base.wav" "$base.mp3" && rm "$base.wav" ;;
      flac) flac --silent -o "$base.flac" "$base.wav" && rm "$base.wav" ;;
    esac
    printf '%s\r\n' "$(ls "$base".*)"
  done >"$list"
}

# Plays the list once; prints "KiB-after-4-songs peak-KiB end-KiB slope-KiB-per-song samples".
play_list() {  # list-file
  local home=$work/home-$RANDOM wid t0 now
  mkdir -p "$home"
  env TARQ_AUDIO_DEVICE=null TARQ_PLAYER_HOME="$home" XDG_RUNTIME_DIR="$work/run" "$player" "$1" >/dev/null 2>&1 &
  pid=$!
  wid=$(xs_wait_painted "$pid") || { xs_stop_pid "$pid"; pid=""; return; }
  t0=${EPOCHREALTIME}  # a list on the command line plays at once
  # The whole list plays in songs × length; a little more lets the last one end.
  : >"$work/samples"
  for _ in $(seq $((songs * song_s + songs / 5 + 5))); do
    sleep 1
    now=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
    echo "$now $(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")" >>"$work/samples"
  done
  local peak
  peak=$(peak_kib "$pid")
  xs_stop_pid "$pid"; wait "$pid" 2>/dev/null; pid=""
  # Least squares over the samples from the fifth song on: each format's first song maps its
  # decoder's libraries once.
  awk -v from="$((4 * song_s))" -v per_song="$song_s" -v peak="$peak" '
    $1 >= from { n++; x[n] = $1; y[n] = $2; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2 }
    END {
      slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
      printf "%d %d %d %.1f %d\n", y[1], peak, y[n], slope * per_song, n
    }' "$work/samples"
}

mkdir "$work/songs"
make_list "$work/plain.pl" mp3 wav
make_list "$work/mixed.pl" mp3 wav flac
read -r plain_start plain_peak plain_end plain_slope plain_n <<<"$(play_list "$work/plain.pl")"
read -r mixed_start mixed_peak mixed_end mixed_slope mixed_n <<<"$(play_list "$work/mixed.pl")"
mib() { calc "${1:-0} / 1024" 1; }

{
  echo "## Memory over a list of $songs songs"
  echo
  echo "Written by \`bench/memory.sh $*\` on $(date -u '+%Y-%m-%d %H:%M UTC'); $(bench_machine_line)."
  echo "The player: \`$player\`."
  echo "The player under Xvfb plays a list of $songs songs of ${song_s} s each into its null device once through;"
  echo "its resident size (VmRSS) is read every second. The slope is that of a least-squares line through"
  echo "the samples from the fifth song on (by then each format's decoder is loaded), per song played:"
  echo "near 0 means no growth."
  echo
  echo "| list | resident after four songs | peak (VmHWM) | at the end | slope per song | samples |"
  echo "|---|---|---|---|---|---|"
  echo "| MP3 and WAV, in turn | $(mib "$plain_start") MiB | $(mib "$plain_peak") MiB | $(mib "$plain_end") MiB | ${plain_slope:-?} KiB | ${plain_n:-0} |"
  echo "| MP3, WAV and FLAC, in turn | $(mib "$mixed_start") MiB | $(mib "$mixed_peak") MiB | $(mib "$mixed_end") MiB | ${mixed_slope:-?} KiB | ${mixed_n:-0} |"
} | bench_write_section "$bench_report" memory
sed -n '/<!-- section memory -->/,/<!-- end memory -->/p' "$bench_report"
