#!/usr/bin/env bash
# Takes the guide's pictures of both windows from the real program in a private X server.
#   tools/screenshots.sh [PLAYER] [OUTPUT_DIR]   (defaults: build/app/tarq-player, docs)
# The player is shown as it starts; then a second start hands it a generated song with a tag,
# and the playlist window is shown with it.
set -euo pipefail
cd "$(dirname "$0")/.."
player=${1:-build/app/tarq-player}
outdir=${2:-docs}
. tools/xsession.sh
for tool in Xvfb xdotool import sox lame; do
  xs_have "$tool" || { echo "screenshots: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && xs_stop_pid "$pid"; xs_stop_xvfb; rm -rf "$work"' EXIT
xs_start_xvfb 800x600x24

# A song with a title, so the playlist window shows a name; chords give the spectrum some shape.
sox -n -r 44100 -c 2 -b 16 "$work/piece.wav" synth 60 sine 196 sine 247 sine 294 sine 392 tremolo 2 30 gain -6 2>/dev/null
lame --quiet -b 160 --tt "Evening Chords" --ta "Tarq Demo Band" --tc "Drawn by sox for the guide." \
  "$work/piece.wav" "$work/Evening Chords.mp3"

export TARQ_AUDIO_DEVICE=null TARQ_PLAYER_HOME="$work/home"
"$player" >/dev/null 2>&1 &
pid=$!
wid=$(xs_wait_painted "$pid") || { echo "screenshots: the player showed no window" >&2; exit 1; }
sleep 1
mkdir -p "$outdir"
import -window "$wid" "$outdir/player.png"
timeout 10 "$player" "$work/Evening Chords.mp3" >/dev/null 2>&1 || true
sleep 1

# The playlist button sits at (272, 28), 28 x 16, on the player's face.
xdotool mousemove --window "$wid" 286 36 click 1
plwid=$(xs_window "$pid" Playlist) || { echo "screenshots: the playlist window did not open" >&2; exit 1; }
sleep 1
import -window "$plwid" "$outdir/playlist.png"
echo "screenshots: wrote $outdir/player.png and $outdir/playlist.png"
