#!/usr/bin/env bash
# A long run of the player: a 200-item list of short songs (WAV, MP3, FLAC, and broken files
# mixed in) played under Xvfb into the capture device while random transport clicks (previous,
# play, pause, stop, next) and hand-overs of a second copy come in. The process's resident
# memory, threads and open descriptors are sampled every minute; the figures at the start and at
# the end are compared. The start is taken after SOAK_SETTLE_MINUTES (default 3) of settling: the
# first song of each kind loads its decoder's libraries once (FFmpeg's, for the first FLAC, map
# about 27 MiB), which is no leak.
#   bench/soak.sh [PLAYER] [MINUTES]     default build/app/tarq-player, 30 minutes
# Fails when the player crashes or when, from the start to the end, its memory grows by more
# than SOAK_RSS_SLACK_KIB (default 16384), its threads by more than 2 or its descriptors by more
# than 4. Exit 77: a tool is missing. SOAK_SEED fixes the sequence of commands (default 1).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
player=$(realpath "${1:-$here/../build/app/tarq-player}")
minutes=${2:-30}
rss_slack=${SOAK_RSS_SLACK_KIB:-16384}
settle=${SOAK_SETTLE_MINUTES:-3}
RANDOM=${SOAK_SEED:-1}
. "$here/../tools/xsession.sh"
xs_session Xvfb xdotool sox lame flac
export TARQ_PLAYER_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" TARQ_AUDIO_DEVICE="capture:$work/captured.wav"
mkdir -p "$TARQ_PLAYER_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

# The songs: 1 to 3 seconds each in the three formats, and four kinds of broken file.
mkdir "$work/songs"
for i in $(seq 0 199); do
  seconds=$((1 + i % 3)) base="$work/songs/song$i"
  case $((i % 10)) in
    0|1|2) sox -n -r 44100 -c 2 -b 16 "$base.wav" synth "$seconds" sine $((300 + i)) gain -12 2>/dev/null ;;
    3|4|5) sox -n -r 44100 -c 2 -b 16 "$work/tmp.wav" synth "$seconds" sine $((300 + i)) gain -12 2>/dev/null
           lame --quiet -b 128 "$work/tmp.wav" "$base.mp3" ;;
    6|7) sox -n -r 44100 -c 2 -b 16 "$work/tmp.wav" synth "$seconds" sine $((300 + i)) gain -12 2>/dev/null
         flac --silent -o "$base.flac" "$work/tmp.wav" ;;
    8) case $((i / 10 % 4)) in                            # broken
         0) sox -n -r 44100 -c 2 -b 16 "$work/tmp.wav" synth 2 sine 500 2>/dev/null; head -c 3000 "$work/tmp.wav" >"$base.wav" ;;
         1) head -c 5000 /dev/urandom >"$base.mp3" ;;
         2) : >"$base.flac" ;;
         3) echo "not a song" >"$base.wav" ;;
       esac ;;
    9) echo "$work/songs/missing$i.mp3" >"$work/missing$i" ;;  # an item whose file is gone
  esac
done
for i in $(seq 0 199); do
  file=$(ls "$work/songs/song$i".* 2>/dev/null || cat "$work/missing$i")
  printf '%s\r\n' "$file"
done >"$work/soak.pl"

sample() {  # "rss_kib threads fds"
  local rss threads
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  echo "${rss:-0} ${threads:-0} $(ls "/proc/$pid/fd" 2>/dev/null | wc -l)"
}
alive() { kill -0 "$pid" 2>/dev/null; }
# Message boxes (a broken song, a missing file) are answered as a user would.
dismiss_messages() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" --name '^Tarq Player$' 2>/dev/null); do
    [ "$w" = "$wid" ] || xdotool key --window "$w" Return 2>/dev/null
  done
}
random_command() {
  # Now and then a hand-over, which adds its song to the list: rarely, so the list stays short.
  if [ $((RANDOM % 60)) -eq 0 ]; then
    "$player" "$work/songs/song$((RANDOM % 8 * 10 + 3)).mp3" >/dev/null 2>&1 &
    return
  fi
  case $((RANDOM % 11)) in
    0|1|2) xs_click "$wid" 112 103 ;;  # next
    3) xs_click "$wid" 20 103 ;;       # previous
    4) xs_click "$wid" 67 103 ;;       # pause (and again to go on)
    5) xs_click "$wid" 90 103 ;;       # stop
    6|7|8|9) xs_click "$wid" 44 103 ;; # play
    10) : ;;
  esac
}

"$player" "$work/soak.pl" >"$work/player.log" 2>&1 &
pid=$!
wid=$(xs_wait_painted "$pid") || { echo "FAIL the player showed no window"; cat "$work/player.log"; exit 1; }
end=$((SECONDS + minutes * 60))
start_figures="" commands=0 minute=0
echo "minute rss_kib threads fds"
while [ $SECONDS -lt $end ] && alive; do
  if [ $((SECONDS / 60)) -gt "$minute" ]; then
    minute=$((SECONDS / 60))
    figures=$(sample)
    echo "$minute $figures"
    [ -n "$start_figures" ] || [ "$minute" -lt "$settle" ] || start_figures=$figures
  fi
  dismiss_messages
  random_command
  commands=$((commands + 1))
  sleep "0.$((2 + RANDOM % 8))"
done
sleep 3  # the last hand-over ends
if ! alive; then
  wait "$pid"; status=$?
  echo "FAIL the player ended (status $status) after $SECONDS s and $commands commands"; tail -20 "$work/player.log"; exit 1
fi
end_figures=$(sample)
read -r rss0 threads0 fds0 <<<"$start_figures"
read -r rss1 threads1 fds1 <<<"$end_figures"
echo "start (after $settle min): rss ${rss0} KiB, ${threads0} threads, ${fds0} descriptors"
echo "end (after $minutes min, $commands commands): rss ${rss1} KiB, ${threads1} threads, ${fds1} descriptors"
# What reached the capture device since its last close, as a sign that songs were played.
captured=$(stat -c %s "$work/captured.wav.part" 2>/dev/null || stat -c %s "$work/captured.wav" 2>/dev/null || echo 0)
echo "memory slope after settling: $(( (rss1 - rss0) / (minutes > settle ? minutes - settle : 1) )) KiB per minute"
echo "sound captured in the last stretch: $((captured / 176400)) s"
failed=0
[ $((rss1 - rss0)) -le "$rss_slack" ] || { echo "FAIL memory grew by $((rss1 - rss0)) KiB (slack $rss_slack)"; failed=1; }
[ $((threads1 - threads0)) -le 2 ] || { echo "FAIL threads grew by $((threads1 - threads0))"; failed=1; }
[ $((fds1 - fds0)) -le 4 ] || { echo "FAIL descriptors grew by $((fds1 - fds0))"; failed=1; }
[ $failed -eq 0 ] && echo "ok   no crash, no growth beyond the slack"
exit $failed
