# Helpers the end-to-end scripts share; source it after tools/xsession.sh's xs_session. They use
# the scripts' $work, $capture and $TARQ_PLAYER_HOME.

failures=0
check() {  # description, command...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
eventually() { xs_eventually "$@"; }
holds() { awk "BEGIN { exit !($1) }"; }  # a numeric condition, e.g. "0.4 < 0.5"

geometry() { xdotool getwindowgeometry --shell "$1" | awk -F= '/^[XY]=/ { printf "%s ", $2 }'; }
at() { test "$(geometry "$1")" = "$2 $3 "; }  # window, x, y
decorations() { xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null; }
shot() { import -window "$1" "$2" 2>/dev/null; }
part() { import -window "$1" -crop "$2" +repage "$3" 2>/dev/null; }  # window, WxH+X+Y, picture
crop() { convert "$1" -crop "$2" +repage "$3"; }                       # picture, WxH+X+Y, picture
differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" != 0 ]; }
same() { ! differ "$@"; }
part_differs() { part "$1" "$2" "$work/part-now.png"; differ "$work/part-now.png" "$3"; }  # window, area, picture
part_same() { ! part_differs "$@"; }
# The capture device writes to PATH.part while playing and renames it when it closes.
capture_bytes() { stat -c %s "$capture.part" 2>/dev/null || stat -c %s "$capture" 2>/dev/null || echo 0; }
grows() { local a; a=$(capture_bytes); sleep 1; [ "$(capture_bytes)" -gt "$a" ]; }
still() { local a; sleep 0.5; a=$(capture_bytes); sleep 1; [ "$(capture_bytes)" -eq "$a" ]; }
grown_to() { [ "$(capture_bytes)" -ge "$1" ]; }

# The tone is 44.1 kHz, two channels of 16 bits, behind a 44-byte header. The output holds up to
# 0.75 s of buffers between the volume stage and the device, the device plays up to 0.1 s behind
# what it has written, and the file may lag what was written by a write buffer, so what was
# captured from 1.6 s after the change's file size on carries the change; 0.4 s from there are
# measured. A later seek takes back what the device has not played yet, so this waits until 2.4 s
# have been captured (in real time) and prints where the part starts in seconds.
bytes_per_second=176400
segment_after() {  # capture size at the change
  eventually 30 grown_to $(( $1 + bytes_per_second * 24 / 10 )) || return 1
  awk -v b="$1" -v r=$bytes_per_second 'BEGIN { printf "%.3f", (b - 44) / r + 1.6 }'
}
# sox's figure KEY for LENGTH seconds from START; CHANNEL 1 or 2 measures the left or right alone.
RMS="RMS     amplitude"; FREQUENCY="Rough   frequency"
measure() {  # file, key, start, length, [channel]
  sox "$1" -n trim "$3" "$4" ${5:+remix $5} stat 2>&1 | awk -v key="$2" '$0 ~ key { print $3 }'
}
# The capture so far, as a complete WAV file that sox can read while the device still writes.
capture_now() {  # copy
  local from=$capture.part
  [ -f "$from" ] || from=$capture
  sox --ignore-length "$from" "$1" 2>/dev/null
}

ini_value() {  # section, key of the settings file
  tr -d '\r' <"$TARQ_PLAYER_HOME/player.ini" |
    awk -v s="[$1]" -v k="$2" '$0 == s { on = 1; next } /^\[/ { on = 0 } on && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }'
}

# A settings folder and a runtime folder of the session's own, and the capture device in $work.
# The running player is found through the session's runtime folder; a private one keeps players
# of other tests and sessions on this machine from taking the hand-over or holding the lock.
private_player_session() {
  export TARQ_PLAYER_HOME="$work/home"
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  capture="$work/captured.wav"
  export TARQ_AUDIO_DEVICE="capture:$capture"
}

# $work/tone.wav: 30 s at 440 Hz and 30 s at 880 Hz, long enough to outlast a test, whose
# second half tells a seek.
make_two_tones() {
  sox -n -r 44100 -c 2 -b 16 "$work/low.wav" synth 30 sine 440 gain -6 2>/dev/null
  sox -n -r 44100 -c 2 -b 16 "$work/high.wav" synth 30 sine 880 gain -6 2>/dev/null
  sox "$work/low.wav" "$work/high.wav" "$work/tone.wav"
}
