#!/usr/bin/env bash
# Runs the built player in a private X server and works it with the mouse as a user would:
# playback through the capture device, Play and Stop, dragging, the frame toggle, the playlist
# window, and screenshots compared with the reference pictures in reference/.
#   e2e.sh PLAYER        exit 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool or ImageMagick)
# E2E_UPDATE=1 rewrites the reference pictures from this run instead of comparing.
set -uo pipefail
player=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/xsession.sh"
for tool in Xvfb xdotool xprop import compare identify sox; do
  xs_have "$tool" || { echo "SKIP: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && xs_stop_pid "$pid"; xs_stop_xvfb; rm -rf "$work"' EXIT
xs_start_xvfb 800x600x24 || { echo "SKIP: Xvfb did not start"; exit 77; }

failures=0
check() {  # description, command...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# Pixels that differ by more than 15 % must stay below 1 in 300 (a different file name in one
# row already exceeds that); sizes must be equal.
matches_reference() {  # picture, reference name
  local ref="$here/reference/$2.png"
  if [ "${E2E_UPDATE:-0}" = 1 ]; then cp "$1" "$ref"; return 0; fi
  [ -f "$ref" ] || { echo "     no reference picture $ref"; return 1; }
  local size_a size_b differing
  size_a=$(identify -format '%wx%h' "$1"); size_b=$(identify -format '%wx%h' "$ref")
  [ "$size_a" = "$size_b" ] || { echo "     size $size_a, reference $size_b"; return 1; }
  differing=$(compare -metric AE -fuzz 15% "$1" "$ref" null: 2>&1)
  local limit=$(( ${size_a%x*} * ${size_a#*x} / 300 ))
  [ "${differing%% *}" -le "$limit" ] 2>/dev/null || { echo "     $differing pixels differ (limit $limit)"; return 1; }
}

geometry() { xdotool getwindowgeometry --shell "$1" | awk -F= '/^[XY]=/ { printf "%s ", $2 }'; }
decorations() { xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null; }
shot() { import -window "$1" "$2" 2>/dev/null; }
# The capture device writes to PATH.part while playing and renames it when it closes.
capture_bytes() { stat -c %s "$capture.part" 2>/dev/null || stat -c %s "$capture" 2>/dev/null || echo 0; }
grows() { local a; a=$(capture_bytes); sleep 1; [ "$(capture_bytes)" -gt "$a" ]; }
still() { local a; sleep 0.5; a=$(capture_bytes); sleep 1; [ "$(capture_bytes)" -eq "$a" ]; }
differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" != 0 ]; }
visible() { xdotool search --all --onlyvisible --pid "$pid" --name '^Playlist$' >/dev/null 2>&1; }

# A clean settings folder and a 440 Hz tone long enough to outlast the test.
export TARQ_PLAYER_HOME="$work/home"
capture="$work/captured.wav"
export TARQ_AUDIO_DEVICE="capture:$capture"
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 60 sine 440 gain -6 2>/dev/null

"$player" >"$work/player.log" 2>&1 &
pid=$!
wid=$(xs_wait_painted "$pid") || { echo "FAIL the player showed no window"; cat "$work/player.log"; exit 1; }
sleep 1
shot "$wid" "$work/idle.png"
check "the idle player looks as it should" matches_reference "$work/idle.png" player-idle

# Panel spots: (150, 60) is bare face between the spectrum and the labels.
read -r x0 y0 <<<"$(geometry "$wid")"
hints0=$(decorations "$wid")
xdotool mousemove --window "$wid" 150 60 mousedown 1
for _ in 1 2 3 4 5; do xdotool mousemove_relative 10 6; sleep 0.05; done
xdotool mouseup 1
sleep 0.3
read -r x1 y1 <<<"$(geometry "$wid")"
check "dragging the face by (50, 30) moves the window by (50, 30)" test "$((x1 - x0)) $((y1 - y0))" = "50 30"
check "a drag does not toggle the frame" test "$(decorations "$wid")" = "$hints0"

xdotool mousemove --window "$wid" 150 60 click 1
sleep 0.5
wid=$(xs_window "$pid" "Tarq Player")
check "a plain click on the face gives the window a frame" test "$(decorations "$wid")" != "$hints0"
xdotool mousemove --window "$wid" 150 60 click 1
sleep 0.5
wid=$(xs_window "$pid" "Tarq Player")
read -r x2 y2 <<<"$(geometry "$wid")"
check "a second click returns to the frameless face" test "$(decorations "$wid")" = "$hints0"
check "... at the same place on the screen" test "$x2 $y2" = "$x1 $y1"

# A second start hands the tone to this player, which plays it into the capture file.
timeout 10 "$player" "$work/tone.wav" >/dev/null 2>&1
sleep 1.5
check "a file handed over by a second start plays" grows
import -window "$wid" -crop 22x16+33+95 "$work/play-lit.png"
xdotool mousemove --window "$wid" 90 103 click 1          # Stop
check "Stop stops the output" still
import -window "$wid" -crop 22x16+33+95 "$work/play-unlit.png"
check "the Play lamp goes out on Stop" differ "$work/play-lit.png" "$work/play-unlit.png"
xdotool mousemove --window "$wid" 44 103 click 1          # Play
sleep 0.5
check "Play starts the output again" grows
xdotool mousemove --window "$wid" 90 103 click 1

xdotool mousemove --window "$wid" 286 36 click 1          # the playlist button
plwid=$(xs_window "$pid" Playlist)
check "the playlist button opens the playlist window" test -n "$plwid"
if [ -n "$plwid" ]; then
  sleep 0.5
  shot "$plwid" "$work/playlist.png"
  check "the playlist window shows the handed-over file" matches_reference "$work/playlist.png" playlist-one-file
fi
xdotool mousemove --window "$wid" 286 36 click 1
sleep 0.5
check "the playlist button hides it again" bash -c "! xdotool search --all --onlyvisible --pid $pid --name '^Playlist\$' >/dev/null 2>&1"

xs_stop_pid "$pid"; wait "$pid" 2>/dev/null; pid=""
# sox's rough frequency of a stereo sine is not its pitch, so the source is measured the same way.
# The first half second lies inside the first, uninterrupted stretch of playing.
measure() { sox "$1" -n trim 0.1 0.5 stat 2>&1 | awk -v key="$2" '$0 ~ key { print $3 }'; }
frequency=$(measure "$capture" "Rough   frequency"); rms=$(measure "$capture" "RMS     amplitude")
expected=$(measure "$work/tone.wav" "Rough   frequency")
check "the captured sound is the tone (rough frequency ${frequency:-none}, the source's $expected; RMS ${rms:-?})" \
  awk "BEGIN { f = ${frequency:-0}; e = ${expected:-1}; exit !(f > 0.95 * e && f < 1.05 * e && ${rms:-0} > 0.05) }"

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
