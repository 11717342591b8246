#!/usr/bin/env bash
# Takes the guide's pictures of both windows from the real program in a private X server.
#   tools/screenshots.sh [PLAYER] [OUTPUT_DIR]   (defaults: build/app/tarq-player, docs)
# A second start hands the player a generated song with a tag and a cover picture, which it plays
# on the silent null device; two more songs join the playlist the same way. The player is taken a
# few seconds into the song, with the spectrum moving and the title and time showing; then the
# playlist window with the song's picture, title and comment.
set -euo pipefail
cd "$(dirname "$0")/.."
player=${1:-build/app/tarq-player}
outdir=${2:-docs}
. tools/xsession.sh
for tool in Xvfb xdotool import convert identify sox lame; do
  xs_have "$tool" || { echo "screenshots: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && xs_stop_pid "$pid"; xs_stop_xvfb; rm -rf "$work"' EXIT
xs_start_xvfb 800x600x24

# Chords give the spectrum some shape; the tremolo keeps it moving.
song() {  # file name without extension, seconds, frequencies...
  local name=$1 seconds=$2; shift 2
  local tones=()
  for f in "$@"; do tones+=(sawtooth "$f"); done
  sox -n -r 44100 -c 2 -b 16 "$work/$name.wav" synth "$seconds" "${tones[@]}" tremolo 2 30 gain -1 2>/dev/null
}
song piece 60 196 247 294 392
convert -size 144x144 radial-gradient:'#7fe08f'-'#0b1a0f' -fill '#0b1a0f' -draw 'circle 72,72 72,84' "$work/cover.jpg"
lame --quiet -b 160 --tt "Evening Chords" --ta "Tarq Demo Band" --tc "Drawn by sox for the guide." \
  --ti "$work/cover.jpg" "$work/piece.wav" "$work/Evening Chords.mp3"
song "Morning Bells" 20 523 659 784
song "Night Drive" 20 110 165 220
lame --quiet -b 128 --tt "Night Drive" "$work/Night Drive.wav" "$work/Night Drive.mp3"

# A private runtime folder, so that a player already running in this session does not take the songs.
export TARQ_AUDIO_DEVICE=null TARQ_PLAYER_HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$player" >/dev/null 2>&1 &
pid=$!
wid=$(xs_wait_painted "$pid") || { echo "screenshots: the player showed no window" >&2; exit 1; }
for name in "Evening Chords.mp3" "Morning Bells.wav" "Night Drive.mp3"; do
  timeout 10 "$player" "$work/$name" >/dev/null 2>&1 || true
done

# The spectrum display (14, 16, 128 x 69 on the face, which sits at (-1, -1)) lights its bars once
# the sound reaches it; a few seconds later the time reads past 0:03.
spectrum_lit() {  # the share of the display's pixels that are not black
  import -window "$wid" -crop 128x69+13+15 png:- 2>/dev/null | convert - -threshold 10% -format '%[fx:mean]' info: 2>/dev/null
}
spectrum_shows() { local lit; lit=$(spectrum_lit); awk "BEGIN { exit !(${lit:-0} > 0.03) }"; }
xs_eventually 20 spectrum_shows || { echo "screenshots: the spectrum did not move" >&2; exit 1; }
sleep 3.5
mkdir -p "$outdir"
import -window "$wid" "$outdir/player.png"

xs_click "$wid" 286 36                                     # the playlist button (272, 28)
plwid=$(xs_window "$pid" Playlist) || { echo "screenshots: the playlist window did not open" >&2; exit 1; }
sleep 1
import -window "$plwid" "$outdir/playlist.png"
echo "screenshots: wrote $outdir/player.png and $outdir/playlist.png"
