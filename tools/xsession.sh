# Shell helpers for running the player in a private X server; source this file.
# Needs Xvfb, xdotool and ImageMagick's import/identify.

xs_have() { command -v "$1" >/dev/null 2>&1; }
xs_now() { date +%s.%N; }

# Runs the command every 0.1 s until it succeeds or the seconds have passed; a loaded machine gets
# the whole time, a quick one does not wait for it.
xs_eventually() {  # seconds, command...
  local deadline=$(( ${EPOCHREALTIME%.*} + $1 ))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME%.*}" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# A left click at a point of a window, in the window's own coordinates.
xs_click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }  # window, x, y

# Whether the process shows a window of exactly that title.
xs_shown() { xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" >/dev/null 2>&1; }  # pid, title
xs_gone() { ! xs_shown "$@"; }

# Answers the process's file dialog of that title with a full path, typed into its name field
# once the dialog holds the keyboard focus, and waits for the dialog to go.
xs_answer_dialog() {  # pid, title, path
  local dialog
  dialog=$(xs_window "$1" "$2") || return 1
  xs_eventually 10 xs_take_focus "$dialog" "$2" || return 1
  xdotool key ctrl+a type --delay 5 "$3"
  xdotool key Return
  xs_eventually 10 xs_gone "$1" "$2" && return 0
  # A refused name leaves a message over the dialog: both are closed so that later steps can run.
  xdotool key Escape sleep 0.5 key Escape
  return 1
}
xs_focused() { [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "$1" ]; }  # title
# Without a window manager a program's own request for the focus carries the time of the event
# that caused it and loses to any later change, which a slow machine makes likely; asking for the
# focus "now" on its behalf always wins.
xs_take_focus() { xs_focused "$2" || { xdotool windowfocus "$1" 2>/dev/null; xs_focused "$2"; }; }  # window, title

# Starts Xvfb on a free display and exports DISPLAY; XS_XVFB_PID holds its process (stop it
# with xs_stop_xvfb). Fails when Xvfb is missing or does not come up. The display number is drawn
# from a wide range rather than taken as the lowest free one: on a shared machine the servers'
# lock files can vanish under a clean-up of /tmp, and the lowest number then names a server that
# is still running or just going. A server that does not come up is replaced, twice at most.
xs_start_xvfb() {  # [screen geometry, default 1024x768x24]
  xs_have Xvfb || return 1
  for _ in 1 2 3; do
    xs_try_xvfb "${1:-1024x768x24}" && return 0
    xs_stop_xvfb
  done
  return 1
}
xs_try_xvfb() {  # screen geometry
  local display=$(( 1000 + RANDOM % 29000 ))
  # Without key repeat: a loaded machine can hold a typed key down long enough to repeat it.
  # Without the reset after the last client: a program starting just then could not connect.
  Xvfb ":$display" -screen 0 "$1" -nolisten tcp -r -noreset 2>/dev/null &
  XS_XVFB_PID=$!
  export DISPLAY=":$display"
  xs_eventually 10 xs_settled && kill -0 "$XS_XVFB_PID" 2>/dev/null && xs_answers
}
xs_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }
xs_settled() { ! kill -0 "$XS_XVFB_PID" 2>/dev/null || xs_answers; }  # it answers, or it has gone

xs_stop_xvfb() {
  [ -n "${XS_XVFB_PID:-}" ] && kill "$XS_XVFB_PID" 2>/dev/null && wait "$XS_XVFB_PID" 2>/dev/null
  XS_XVFB_PID=""
}

# Starts openbox on the display and waits until it manages windows; XS_WM_PID holds its process
# (stop it with xs_stop_wm). Several behaviours only show under a window manager: minimising to
# the task bar and back, placement, focus given on request.
xs_start_wm() {
  xs_have openbox || return 1
  openbox --sm-disable >/dev/null 2>&1 &
  XS_WM_PID=$!
  xs_eventually 10 xs_wm_running
}
xs_wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
xs_stop_wm() {
  [ -n "${XS_WM_PID:-}" ] && kill "$XS_WM_PID" 2>/dev/null && wait "$XS_WM_PID" 2>/dev/null
  XS_WM_PID=""
}

# The first visible window of a process, or of a name when a name is given; waits up to 20 s.
xs_window() {  # pid [name]
  local wid
  for _ in $(seq 1000); do
    if [ -n "${2:-}" ]; then wid=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -1)
    else wid=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1); fi
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.02
  done
  return 1
}

# Waits until a visible window of the process holds more than a few colours (it has been
# painted) and prints its id. Polls every 20 ms for up to 20 s or so.
xs_wait_painted() {  # pid
  local wid colours
  for _ in $(seq 1000); do
    wid=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
    if [ -n "$wid" ]; then
      colours=$(import -window "$wid" png:- 2>/dev/null | identify -format '%k' - 2>/dev/null)
      [ "${colours:-0}" -gt 8 ] && { echo "$wid"; return 0; }
    fi
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.02
  done
  return 1
}

# Asks a process to end the way its close button would, and kills it if it does not within 5 s.
xs_stop_pid() {
  kill -TERM "$1" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
}

# The start of a script that drives the player in a private X server: ends the script with 77
# (skipped) when one of the tools is missing or the server does not start; otherwise sets work to
# a scratch folder and pid to "" (the script sets it to the player's), and at exit stops the
# player, the server and removes the folder. With --wm first, openbox manages the windows.
xs_session() {  # [--wm] tools...
  local tool wm=0
  [ "${1:-}" = --wm ] && { wm=1; shift; set -- "$@" openbox xprop; }
  for tool in "$@"; do
    xs_have "$tool" || { echo "SKIP: $tool is missing"; exit 77; }
  done
  work=$(mktemp -d)
  pid=""
  trap '[ -n "$pid" ] && xs_stop_pid "$pid"; xs_stop_wm; xs_stop_xvfb; rm -rf "$work"' EXIT
  xs_start_xvfb 800x600x24 || { echo "SKIP: Xvfb did not start"; exit 77; }
  [ $wm = 0 ] || xs_start_wm || { echo "FAIL the window manager did not start"; exit 1; }
}
