#!/usr/bin/env bash
# Runs the player in a private X server under a window manager (openbox) and works it with the
# mouse as a user would: playback through the capture device, Play, Pause and Stop, dragging, the
# frame toggle, the volume, balance, position and equalizer controls, the playlist window's
# buttons, the detail window, and screenshots compared with the reference pictures in reference/.
#   e2e.sh PLAYER        exit 0 passed, 1 failed, 77 skipped (no Xvfb, openbox, xdotool, ImageMagick,
#                        sox, lame)
# E2E_UPDATE=1 rewrites the reference pictures from this run instead of comparing.
# Points clicked are the controls' places on the windows' faces (app/MusicPlayer.cpp,
# app/PlayListLayout.cpp); the player's face panel sits at (-1, -1), so a control stored at
# (x, y) is at (x - 1, y - 1) in the player window.
set -uo pipefail
player=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/xsession.sh"
xs_session --wm Xvfb xdotool xprop import compare identify convert sox lame
. "$here/common.sh"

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

# Takes the window's picture (or a part of it) until it matches the reference, since a window may
# still be painting on a loaded machine; the last attempt's difference is reported.
shot_matches() { shot "$1" "$3" && { [ -z "${4:-}" ] || crop "$3" "$4" "$3"; } && matches_reference "$3" "$2" >/dev/null; }
looks_like() {  # window, reference name, [WxH+X+Y of the part compared]
  [ "${E2E_UPDATE:-0}" = 1 ] && sleep 2
  eventually 10 shot_matches "$1" "$2" "$work/$2.png" "${3:-}"
  matches_reference "$work/$2.png" "$2"
}

shown() { xs_shown "$pid" "$1"; }
gone() { xs_gone "$pid" "$1"; }
# The names of the saved playlist's items, folders removed, in one line.
saved_list() { tr -d '\r' 2>/dev/null <"$work/list.pl" | sed 's|.*/||' | paste -sd' '; }
saved_list_is() { [ "$(saved_list)" = "$1" ]; }

# A clean settings folder; a tone of 30 s at 440 Hz and 30 s at 880 Hz, long enough to outlast
# the test, whose second half tells a seek; a tagged MP3 for the detail window.
private_player_session
make_two_tones
lame --quiet -b 128 --tt "Test Title" --ta "Tarq Test Artist" --tv "TXXX=Artist Email=artist@example.org" \
  --tv "WOAR=http://example.org/artist" --tv "TXXX=Mood=2" "$work/low.wav" "$work/song.mp3"

"$player" >"$work/player.log" 2>&1 &
pid=$!
wid=$(xs_wait_painted "$pid") || { echo "FAIL the player showed no window"; cat "$work/player.log"; exit 1; }
check "the idle player looks as it should" looks_like "$wid" player-idle
# The first start leaves room below the player for the playlist window (389 high): on this small
# screen the player moves up from the middle to make it.
first_place() {  # window: within a pixel of the middle across, the list's height free below
  read -r x y <<<"$(geometry "$1")"
  [ $(((2 * x + 309 - 800) ** 2)) -le 4 ] && [ $((y + 118 + 389)) -le 600 ]
}
check "the player opens in the middle of the screen, with room below for the playlist" first_place "$wid"
# The top left corner leaves room beside it for the playlist window.
xdotool windowmove "$wid" 0 0
check "the player moves to the corner" eventually 5 at "$wid" 0 0

# ---- The window: dragging and the frame ----
# Panel spots: (150, 60) is bare face between the spectrum and the labels.
read -r x0 y0 <<<"$(geometry "$wid")"
hints0=$(decorations "$wid")
xdotool mousemove --window "$wid" 150 60 mousedown 1
for _ in 1 2 3 4 5; do xdotool mousemove_relative 10 6; sleep 0.05; done
xdotool mouseup 1
check "dragging the face by (50, 30) moves the window by (50, 30)" eventually 5 at "$wid" $((x0 + 50)) $((y0 + 30))
read -r x1 y1 <<<"$(geometry "$wid")"
sleep 0.3
check "a drag does not toggle the frame" test "$(decorations "$wid")" = "$hints0"

framed() { wid=$(xs_window "$pid" "Tarq Player") && test "$(decorations "$wid")" != "$hints0"; }
frameless() { wid=$(xs_window "$pid" "Tarq Player") && test "$(decorations "$wid")" = "$hints0"; }
xs_click "$wid" 150 60
check "a plain click on the face gives the window a frame" eventually 5 framed
xs_click "$wid" 150 60
check "a second click returns to the frameless face" eventually 5 frameless
check "... at the same place on the screen" eventually 5 at "$wid" "$x1" "$y1"

# ---- Transport: a second start hands over the tone; Stop and Play ----
play_lamp() { part "$wid" 22x16+32+94 "$1"; }   # btnPlay (33, 95)
timeout 10 "$player" "$work/tone.wav" >/dev/null 2>&1
check "a file handed over by a second start plays" eventually 10 grows
play_lamp "$work/play-lit.png"
xs_click "$wid" 90 103                                     # btnStop (79, 95)
check "Stop stops the output" still
play_lamp "$work/play-unlit.png"
check "the Play lamp goes out on Stop" differ "$work/play-lit.png" "$work/play-unlit.png"
xs_click "$wid" 44 103                                     # btnPlay
check "Play starts the output again" eventually 10 grows
pause_lamp() { part "$wid" 22x16+55+94 "$1"; }  # btnPause (56, 95)
pause_lamp "$work/pause-unlit.png"
xs_click "$wid" 67 103                                     # btnPause
check "Pause holds the output" still
pause_lamp "$work/pause-lit.png"
check "the Pause lamp lights on Pause" differ "$work/pause-unlit.png" "$work/pause-lit.png"
xs_click "$wid" 67 103
check "a second Pause plays on" eventually 10 grows
check "... and the Pause lamp goes out" eventually 5 part_same "$wid" 22x16+55+94 "$work/pause-unlit.png"
xs_click "$wid" 90 103

# ---- The playlist button ----
xs_click "$wid" 286 36                                     # btnPL (272, 28)
plwid=$(xs_window "$pid" Playlist)
check "the playlist button opens the playlist window" test -n "$plwid"
[ -n "$plwid" ] && check "the playlist window shows the handed-over file" looks_like "$plwid" playlist-one-file
xs_click "$wid" 286 36
check "the playlist button hides it again" eventually 5 gone Playlist

# ---- Volume, balance and position while the tone plays from its start ----
xs_click "$wid" 44 103
check "Play plays the tone again" eventually 10 grows
# The volume thumb (9 x 7) rests at half height of the slider (288, 68, 15 x 32), rows 13-19:
# dragged 5 pixels down it loses 5 / 21 of the range, 16384 - 7802 = 8582.
xdotool mousemove --window "$wid" 294 83 mousedown 1
for _ in 1 2 3 4 5; do xdotool mousemove_relative 0 1; sleep 0.05; done
xdotool mouseup 1
at_volume=$(capture_bytes)
quiet_from=$(segment_after "$at_volume")
# The balance slider (284, 54, 21 x 7) pressed on its left end, away from its thumb: full left.
xs_click "$wid" 284 56
at_balance=$(capture_bytes)
left_from=$(segment_after "$at_balance")
# The progress slider (158, 49, 109 x 7) pressed 94 pixels in: 90 % of the 60 s, in the 880 Hz half.
xs_click "$wid" 251 51
at_seek=$(capture_bytes)
seek_from=$(segment_after "$at_seek")
check "after a seek to 54 s the song ends within seconds" eventually 20 still
check "the finished song leaves a complete capture file" eventually 10 test -f "$capture"

# Before the audio is measured, the equalizer, the playlist's buttons and the detail window.
# ---- Equalizer: the "+16", "0" and "-16" labels and a band slider ----
eq_area=100x42+160+60                                      # labels at 167, band sliders 186-256
increase() { xs_click "$wid" 171 66; }                     # "+16" (167, 64)
reset_bands() { xs_click "$wid" 177 80; }                  # "0" (176, 78), one 5 x 6 character
decrease() { xs_click "$wid" 171 94; }                     # "-16" (167, 92)
crop "$work/player-idle.png" "$eq_area" "$work/eq-idle.png"
increase
check "\"+16\" raises the equalizer's thumbs" eventually 5 part_differs "$wid" "$eq_area" "$work/eq-idle.png"
reset_bands
check "\"0\" puts them back in the middle" eventually 5 part_same "$wid" "$eq_area" "$work/eq-idle.png"
increase; increase; increase; decrease                     # every band at 2 dB
# The 16.5 kHz slider (246, 63, 10 x 35) pressed at its top, above its thumb: 16 dB.
xs_click "$wid" 250 63

# ---- The playlist window's buttons, read back from the saved playlist file ----
# Rows are 18 pixels high from the top of the list box (5, 192, 380 x 135).
xs_click "$wid" 286 36
plwid=$(xs_window "$pid" Playlist)
xdotool windowmove "$plwid" 400 0                          # clear of the player's face
# The window manager puts its frame there, and the window inside it below the title bar.
framed_at() { read -r x y <<<"$(geometry "$1")"; [ "$x" -ge "$2" ] && [ "$x" -le $(($2 + 8)) ] && [ "$y" -ge "$3" ] && [ "$y" -le $(($3 + 40)) ]; }
check "the playlist window moves aside" eventually 5 framed_at "$plwid" 400 0
row() { xs_click "$plwid" 60 $((203 + 18 * ($1 - 1))); }   # selects and focuses row N
button() {
  case $1 in  # file panel (5, 156), edit panel (5, 354); buttons 25 x 25 at their top + 4
    name-order) xs_click "$plwid" 153 172 ;;  save) xs_click "$plwid" 89 172 ;;
    reverse) xs_click "$plwid" 217 172 ;;     info) xs_click "$plwid" 348 170 ;;
    repeat) xs_click "$plwid" 37 370 ;;       add) xs_click "$plwid" 80 370 ;;
    cut) xs_click "$plwid" 107 370 ;;         copy) xs_click "$plwid" 134 370 ;;
    paste) xs_click "$plwid" 161 370 ;;       up) xs_click "$plwid" 371 361 ;;
    down) xs_click "$plwid" 371 374 ;;
  esac
}
saved() { button save; eventually 10 saved_list_is "$1"; }  # after the first save, without asking
# A click that reaches the window while its dialog is still ending is dropped, so each dialog's
# answer is awaited in the window (the list's rows, the list's name) before the next click.
rows_area=380x135+5+192; name_area=380x20+5+332

part "$plwid" "$rows_area" "$work/rows-before.png"
button add
check "Add takes a file from its dialog" xs_answer_dialog "$pid" "Add Songs" "$work/song.mp3"
check "... and shows it in the list" eventually 10 part_differs "$plwid" "$rows_area" "$work/rows-before.png"
part "$plwid" "$name_area" "$work/name-before.png"
button save
check "Save asks for a name the first time" xs_answer_dialog "$pid" "Save As" "$work/list.pl"
check "... shows that name" eventually 10 part_differs "$plwid" "$name_area" "$work/name-before.png"
check "... and writes the list" eventually 10 saved_list_is "tone.wav song.mp3"
row 1; button copy; button paste
check "Copy and Paste put a copy after the focused row" saved "tone.wav tone.wav song.mp3"
row 3; button up
check "Up moves the focused row up" saved "tone.wav song.mp3 tone.wav"
row 1; button down
check "Down moves it down" saved "song.mp3 tone.wav tone.wav"
row 2; button cut
check "Cut takes the focused row out" saved "song.mp3 tone.wav"
button reverse
check "Reverse turns the list round" saved "tone.wav song.mp3"
button name-order
check "Name order sorts it by name" saved "song.mp3 tone.wav"
button repeat

# ---- The detail window of the tagged MP3 ----
detail="File and ID3 Tag informations"
row 1; button info
dtwid=$(xs_window "$pid" "$detail")
check "File Info opens the detail window" test -n "$dtwid"
if [ -n "$dtwid" ]; then
  # The value columns of the window's two groups: title, name, e-mail and web page; the four
  # ratings.
  check "it shows the title, artist, e-mail and web page of the tag" looks_like "$dtwid" detail-artist 270x85+98+37
  check "... and the tag's Mood rating" looks_like "$dtwid" detail-ratings 175x115+199+211
fi

xs_stop_pid "$pid"; wait "$pid" 2>/dev/null; pid=""

# ---- What the controls left in the settings file ----
check "the volume drag is kept (Volume $(ini_value Setting Volume))" test "$(ini_value Setting Volume)" = 8582
check "the balance at full left is kept" test "$(ini_value Setting Balance)" = -16384
bands=$(for k in 1 2 3 4 5 6 7; do printf '%s ' "$(ini_value Setting eq$k)"; done)
check "the equalizer is kept: 16.5 kHz at 16, the others at 2 (eq1-7: $bands)" test "$bands" = "16 2 2 2 2 2 2 "
check "Repeat is kept on" test "$(ini_value Setting Repeat)" = 1
check "the playlist is kept" test "$(ini_value File Count) $(ini_value File 0)" = "2 $work/song.mp3"

# ---- What the capture device heard ----
# sox's rough frequency of a stereo sine is not its pitch, so the source is measured the same way.
# The first half second of the last stretch of playing is the tone's start at the first volume.
frequency=$(measure "$capture" "$FREQUENCY" 0.1 0.5); rms=$(measure "$capture" "$RMS" 0.1 0.5)
expected=$(measure "$work/tone.wav" "$FREQUENCY" 0.1 0.5)
check "the captured sound is the tone (rough frequency ${frequency:-none}, the source's $expected; RMS ${rms:-?})" \
  holds "${frequency:-0} > 0.95 * ${expected:-1} && ${frequency:-0} < 1.05 * ${expected:-1} && ${rms:-0} > 0.05"
quiet=$(measure "$capture" "$RMS" "${quiet_from:-0}" 0.4)
check "the volume drag makes the sound about half as loud (RMS ${rms:-?}, then ${quiet:-?})" \
  holds "${quiet:-1} > 0.4 * ${rms:-0} && ${quiet:-1} < 0.65 * ${rms:-0}"
left=$(measure "$capture" "$RMS" "${left_from:-0}" 0.4 1); right=$(measure "$capture" "$RMS" "${left_from:-0}" 0.4 2)
check "the balance at full left silences the right channel (left ${left:-?}, right ${right:-?})" \
  holds "${left:-0} > 0.8 * ${quiet:-1} && ${right:-1} < 0.01 * ${left:-0}"
heard=$(measure "$capture" "$FREQUENCY" "${seek_from:-0}" 0.4 1)
high=$(measure "$work/tone.wav" "$FREQUENCY" 55 0.4 1)
check "after the seek the 880 Hz half plays (rough frequency ${heard:-none}, the source's $high)" \
  holds "${heard:-0} > 0.95 * ${high:-1} && ${heard:-0} < 1.05 * ${high:-1}"

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
