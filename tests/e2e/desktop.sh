#!/usr/bin/env bash
# The player as a desktop meets it, under a window manager and on a session bus of its own: the
# media controls through playerctl (checked on the capture device and in the window), a start
# without files that brings back the last run, second starts with files and without, and the
# user's settings kept over a start with a file.
#   desktop.sh PLAYER   exit 0 passed, 1 failed, 77 skipped (a tool missing: Xvfb, xdotool,
#                       openbox, playerctl, dbus-run-session, sox, lame, ImageMagick)
set -uo pipefail
player=$1
here=$(cd "$(dirname "$0")" && pwd)
# A bus of this test's own: no player of the desktop answers playerctl, and none sees ours.
if [ -z "${TARQ_DESKTOP_OWN_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is missing"; exit 77; }
  TARQ_DESKTOP_OWN_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
. "$here/../../tools/xsession.sh"
. "$here/common.sh"
xs_session --wm Xvfb xdotool xprop sox lame playerctl convert

private_player_session

ctl() { playerctl -p tarq "$@" 2>/dev/null; }
reports() { [ "$(ctl "${@:1:$#-1}")" = "${!#}" ]; }  # playerctl arguments..., the answer expected
near() { holds "${1:-0} - ($2) < $3 && ($2) - ${1:-0} < $3"; }  # value, expected, within
# The player's windows of that title that are on the screen (not minimised, not closed).
visible() { xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | wc -l; }
shows() { [ "$(visible "$1")" -ge "${2:-1}" ]; }  # title, [at least this many]
hidden() { [ "$(visible "$1")" -eq 0 ]; }
# Whether two windows leave each other free.
apart() {
  local a b
  a=$(xdotool getwindowgeometry --shell "$1"); b=$(xdotool getwindowgeometry --shell "$2")
  awk -v a="$a" -v b="$b" 'function get(s, k,  m) { match(s, k "=[-0-9]+"); return substr(s, RSTART + length(k) + 1, RLENGTH - length(k) - 1) }
    BEGIN { exit !(get(a, "X") + get(a, "WIDTH") <= get(b, "X") || get(b, "X") + get(b, "WIDTH") <= get(a, "X") ||
                   get(a, "Y") + get(a, "HEIGHT") <= get(b, "Y") || get(b, "Y") + get(b, "HEIGHT") <= get(a, "Y")) }'
}
placed_at() { [ "$(geometry "$1")" = "$2" ]; }  # window, "X Y " as geometry prints it
set_ini() { sed -i "s/^$1=.*/$1=$2/" "$TARQ_PLAYER_HOME/player.ini"; }

start_player() {  # folder to start in, arguments...
  local folder=$1; shift
  (cd "$folder" && exec "$player" "$@") >>"$work/player.log" 2>&1 &
  pid=$!
  wid=$(xs_wait_painted "$pid") || { echo "FAIL the player showed no window"; cat "$work/player.log"; exit 1; }
  eventually 20 ctl status >/dev/null || { echo "FAIL the player did not appear on the bus"; cat "$work/player.log"; exit 1; }
}
stop_player() { xs_stop_pid "$pid"; wait "$pid" 2>/dev/null; pid=""; }
second_start() {  # folder, arguments...: the later copy must end by itself
  local folder=$1; shift
  (cd "$folder" && timeout 20 "$player" "$@") >>"$work/player.log" 2>&1
}
playlist_button() { xs_click "$wid" 286 36; }  # btnPL (272, 28) on the face at (-1, -1)

# A tone of 30 s at 440 Hz then 30 s at 880 Hz, whose halves tell a seek; a tagged MP3 with a
# cover picture; short songs to hand over.
sox -n -r 44100 -c 2 -b 16 "$work/low.wav" synth 30 sine 440 gain -6 2>/dev/null
sox -n -r 44100 -c 2 -b 16 "$work/high.wav" synth 30 sine 880 gain -6 2>/dev/null
sox "$work/low.wav" "$work/high.wav" "$work/tone.wav"
convert -size 16x16 xc:red "$work/cover.jpg"
lame --quiet -b 128 --tt "Desktop Song" --ta "Tarq Test Artist" --tl "Test Album" --ti "$work/cover.jpg" \
  "$work/low.wav" "$work/song.mp3"
mkdir "$work/elsewhere"
for name in elsewhere/other b1 b2 gone; do
  sox -n -r 44100 -c 2 -b 16 "$work/$name.wav" synth 20 sine 660 gain -6 2>/dev/null
done

# ---- The very first start: nothing plays, the playlist window keeps off the player ----
start_player "$work"
check "a start without files and without a last run: Stopped" reports status Stopped
check "... with no song" test -z "$(ctl metadata title)"
playlist_button
plwid=$(xs_window "$pid" Playlist)
check "the playlist window does not cover the player" apart "$wid" "$plwid"
xdotool windowmove "$wid" 60 40 windowmove "$plwid" 430 30  # the list hangs over the edge
sleep 0.5
player_place=$(geometry "$wid"); list_place=$(geometry "$plwid")
stop_player
check "the windows' places are kept" test -n "$(ini_value Window PlayerLeft)" -a -n "$(ini_value Window PlayListTop)"
# The user's own settings, as the player would have kept them.
set_ini Volume 8000; set_ini eq1 5; set_ini Spectrum 5

# ---- A start with two files by relative names: the media controls ----
start_player "$work" song.mp3 tone.wav
check "a start with files plays the first" eventually 10 reports status Playing
check "... and the capture device hears it" eventually 10 grows
check "metadata: the tag's title" eventually 5 reports metadata title "Desktop Song"
check "metadata: artist and album" eval 'reports metadata artist "Tarq Test Artist" && reports metadata album "Test Album"'
length=$(ctl metadata mpris:length)
check "metadata: the length, 30 s (${length:-none} us)" near "$length" 30000000 200000
art=$(ctl metadata mpris:artUrl)
check "metadata: the tag's picture in a file of its own (${art:-none})" cmp -s "${art#file://}" "$work/cover.jpg"
volume=$(ctl volume)
check "the user's volume applies over a start with a file (${volume:-none}, 8000 of 32768)" near "$volume" 0.2441 0.001
check "the player window stands where it was left ($(geometry "$wid")against $player_place)" placed_at "$wid" "$player_place"

ctl next
check "next: the second item (by its name, as it has no tag)" eventually 10 reports metadata title tone.wav
check "... plays" eventually 10 grows
ctl play-pause
check "play-pause pauses" eventually 5 reports status Paused
check "... and the capture device hears nothing more" still
ctl play-pause
check "play-pause plays on" eventually 5 reports status Playing
check "... and the capture device hears it again" eventually 10 grows

ctl volume 1.0
check "volume 1.0 reaches the volume control" eventually 5 reports volume 1.000000
at_loud=$(capture_bytes); loud_from=$(segment_after "$at_loud")
ctl volume 0.5
at_half=$(capture_bytes); half_from=$(segment_after "$at_half")
ctl position 30
check "position 30: the song is at 30 s" eventually 5 eval 'near "$(ctl position)" 31 1.5'
at_seek=$(capture_bytes); seek_from=$(segment_after "$at_seek")
capture_now "$work/heard.wav"
loud=$(measure "$work/heard.wav" "$RMS" "${loud_from:-0}" 0.4); half=$(measure "$work/heard.wav" "$RMS" "${half_from:-0}" 0.4)
check "volume 0.5 is heard quieter than 1.0 (RMS ${loud:-?}, then ${half:-?})" \
  holds "${half:-1} < 0.8 * ${loud:-0} && ${half:-0} > 0.1 * ${loud:-0}"
heard=$(measure "$work/heard.wav" "$FREQUENCY" "${seek_from:-0}" 0.4 1); high=$(measure "$work/tone.wav" "$FREQUENCY" 45 0.4 1)
check "after position 30 the 880 Hz half is heard (rough frequency ${heard:-none}, the source's ${high:-?})" \
  holds "${heard:-0} > 0.95 * ${high:-1} && ${heard:-0} < 1.05 * ${high:-1}"
ctl stop
check "stop stops" eventually 5 reports status Stopped
check "... and the capture device hears nothing more" still
stop_player
check "closing keeps the user's equalizer and spectrum style over a start with a file" \
  test "$(ini_value Setting eq1) $(ini_value Setting Spectrum)" = "5 5"
check "... and the volume last set (0.5 of the control)" test "$(ini_value Setting Volume)" = 16384

# ---- A start without files: where the user left off ----
start_player "$work"
check "the windows come back where they were ($(geometry "$wid")against $player_place)" placed_at "$wid" "$player_place"
playlist_button
plwid=$(xs_window "$pid" Playlist)
check "... the playlist window too ($(geometry "$plwid")against $list_place)" eventually 5 placed_at "$plwid" "$list_place"
ctl play
check "the last run's list comes back: Play plays its first song" eventually 10 reports metadata title "Desktop Song"
check "... and it is heard" eventually 10 grows

# ---- Second starts ----
ctl stop
second_start "$work/elsewhere" other.wav
check "a relative name handed over is the caller's file" \
  eventually 10 reports metadata xesam:url "file://$work/elsewhere/other.wav"
check "... and an idle player plays it" eventually 10 reports status Playing
ctl stop
second_start "$work" b1.wav b2.wav
check "two names handed over: the first plays" eventually 10 reports metadata title b1.wav
ctl next
check "... and the second follows it" eventually 10 reports metadata title b2.wav

# A song that has gone missing makes Next ask whether to go on; meanwhile a second start must
# hand over and end rather than wait for the answer.
second_start "$work" gone.wav
rm "$work/gone.wav"
ctl next
check "Next to a missing file asks a question" eventually 10 shows "Tarq Player" 2
second_start "$work" b1.wav
ended=$?
check "a second start ends at once while the question is open (exit $ended)" test "$ended" -eq 0
question=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Tarq Player$' | grep -vx "$wid" | head -1)
[ -n "$question" ] && xdotool windowactivate --sync "$question" key --window "$question" Escape
check "... which is answered afterwards" eventually 10 eval '[ "$(visible "Tarq Player")" -eq 1 ]'

# Minimise (the face's own button) takes both windows to the task bar; a second start without
# files brings both back.
check "the playlist window is open" shows Playlist
xs_click "$wid" 283 6                                       # MinimizeButton (280, 3)
check "minimise hides both windows" eventually 10 eval 'hidden "Tarq Player" && hidden Playlist'
second_start "$work"
check "a second start without files brings both back" eventually 10 eval 'shows "Tarq Player" && shows Playlist'
stop_player

# ---- Without a session bus the player plays all the same, and says so once ----
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$player" "$work/b1.wav" 2>"$work/no-bus.log" &
pid=$!
check "without a session bus the player still plays" eventually 20 grows
stop_player
check "... and says once that it has no bus ($(grep -c 'session bus' "$work/no-bus.log") lines)" \
  test "$(grep -c 'session bus' "$work/no-bus.log")" = 1

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
