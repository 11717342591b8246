#!/usr/bin/env bash
# The player's keys and mouse wheel in a private X server with a window manager, heard on the
# capture device; Play after the list has ended; both windows brought back after Minimize.
#   keys.sh PLAYER        exit 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool, openbox, sox)
# Points are the controls' places on the face (app/MusicPlayer.cpp), less one for the face
# panel at (-1, -1).
set -uo pipefail
player=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/xsession.sh"
# Minimising and restoring are the window manager's work: without one a window never iconifies.
xs_session --wm Xvfb xdotool xprop sox
. "$here/common.sh"

private_player_session
make_two_tones
sox -n -r 44100 -c 2 -b 16 "$work/short.wav" synth 1 sine 440 gain -6 2>/dev/null

start() {  # arguments of the player
  "$player" "$@" >>"$work/player.log" 2>&1 &
  pid=$!
  wid=$(xs_wait_painted "$pid") || { echo "FAIL the player showed no window"; cat "$work/player.log"; exit 1; }
}
stop_player() { xs_stop_pid "$pid"; wait "$pid" 2>/dev/null; pid=""; }
# Keys go to the player's window with the focus, as typing would.
press() { xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool key --window "$wid" "$@"; }
wheel() { xdotool mousemove --window "$wid" "$1" "$2" click "$3"; }  # x, y, 4 away / 5 towards
heard() { measure "$capture" "$FREQUENCY" "$1" 0.4 1; }             # from seconds, once the file is closed
about() { holds "${1:-0} > 0.95 * $2 && ${1:-0} < 1.05 * $2"; }       # figure, wanted
high=$(measure "$work/tone.wav" "$FREQUENCY" 45 0.4 1)
low=$(measure "$work/tone.wav" "$FREQUENCY" 5 0.4 1)

# ---- Play after the list ended on a wave file ----
start "$work/short.wav"
check "a one-second song plays to its end" eventually 15 test -f "$capture"
rm -f "$capture"
sleep 0.5
xs_click "$wid" 44 103                                     # btnPlay (33, 95)
check "Play after the end plays the song again, whole" eventually 15 sh -c "[ \$(stat -c %s '$capture' 2>/dev/null || echo 0) -ge $((44 + bytes_per_second)) ]"
stop_player
rm -f "$capture" "$capture.part"

# ---- Keys ----
start "$work/tone.wav"
check "the tone plays" eventually 10 grows
# The corner, so that the playlist window opened later does not cover the face.
xdotool windowmove "$wid" 0 0
press c
check "c pauses" still
press space
check "space plays on" eventually 10 grows
press v
check "v stops" still
press x
check "x plays from the start" eventually 10 grows
at_seek=$(capture_bytes)
press Right Right Right Right Right Right Right Right     # 40 s on: the 880 Hz half
seek_from=$(segment_after "$at_seek")
at_back=$(capture_bytes)
press Left Left Left Left Left Left                        # 30 s back: the 440 Hz half
back_from=$(segment_after "$at_back")
press Up Up Up
press Down

# ---- The wheel ----
# Over the position bar (158, 49, 109 x 7), away from the user: 8 notches of 5 s on.
at_wheel=$(capture_bytes)
for _ in 1 2 3 4 5 6 7 8; do wheel 211 51 4; done
wheel_from=$(segment_after "$at_wheel")
# Over the spectrum (14, 16, 128 x 69): volume, one step a notch.
wheel 70 50 4; wheel 70 50 4; wheel 70 50 5

# ---- Minimize, then a second start without a file brings back both windows ----
xs_click "$wid" 285 35                                     # btnPL (272, 28): the playlist window
plwid=$(xs_window "$pid" Playlist)
check "the playlist window opens" test -n "$plwid"
xdotool windowmove "$plwid" 400 0
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'Iconic'; }
xs_click "$wid" 283 6                                      # MinimizeButton (280, 3)
check "Minimize iconifies the player" eventually 10 iconic "$wid"
check "... and the playlist window" eventually 10 iconic "$plwid"
timeout 10 "$player" >/dev/null 2>&1
check "a second start brings back the player" eventually 10 sh -c "! xprop -id $wid WM_STATE | grep -q Iconic"
check "... and the playlist window" eventually 10 sh -c "! xprop -id $plwid WM_STATE | grep -q Iconic"
check "... which shows" xs_shown "$pid" Playlist

stop_player
# What the capture device heard, once it has closed its file.
check "right arrows seek forward ($(heard "$seek_from") Hz, the source's $high)" about "$(heard "$seek_from")" "$high"
check "left arrows seek back ($(heard "$back_from") Hz, the source's $low)" about "$(heard "$back_from")" "$low"
check "the wheel over the position bar seeks ($(heard "$wheel_from") Hz, the source's $high)" about "$(heard "$wheel_from")" "$high"
# Up three times, down once, the wheel up twice and down once: three steps of 1638 above 16384.
check "the keys and the wheel set the volume ($(ini_value Setting Volume))" test "$(ini_value Setting Volume)" = $((16384 + 3 * 1638))

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
