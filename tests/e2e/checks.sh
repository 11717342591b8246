# Checks shared by the end-to-end scripts; source this file after tools/xsession.sh.
# Sets failures to 0; `check` counts the checks that fail.

failures=0
check() {  # description, command...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
eventually() { xs_eventually "$@"; }
holds() { awk "BEGIN { exit !($1) }"; }  # a numeric condition, e.g. "0.4 < 0.5"

geometry() { xdotool getwindowgeometry --shell "$1" | awk -F= '/^[XY]=/ { printf "%s ", $2 }'; }
at() { test "$(geometry "$1")" = "$2 $3 "; }  # window, x, y

# The capture device writes to $capture.part while playing and renames it when it closes.
capture_bytes() { stat -c %s "$capture.part" 2>/dev/null || stat -c %s "$capture" 2>/dev/null || echo 0; }
grows() { local a; a=$(capture_bytes); sleep 1; [ "$(capture_bytes)" -gt "$a" ]; }
still() { local a; sleep 0.5; a=$(capture_bytes); sleep 1; [ "$(capture_bytes)" -eq "$a" ]; }
grown_to() { [ "$(capture_bytes)" -ge "$1" ]; }

# The tones are 44.1 kHz, two channels of 16 bits, behind a 44-byte header. The output holds up
# to 0.75 s of buffers between the volume stage and the device, the device plays up to 0.1 s
# behind what it has written, and the file may lag what was written by a write buffer, so what
# was captured from 1.6 s after the change's file size on carries the change; 0.4 s from there
# are measured. A later seek takes back what the device has not played yet, so this waits until
# 2.4 s have been captured (in real time) and prints where the part starts in seconds.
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
