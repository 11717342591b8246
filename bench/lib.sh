# Shell helpers shared by the benchmark scripts; source this file after tools/xsession.sh.
# The scripts each own one section of bench/README.md (see bench_write_section).

calc() { awk "BEGIN { printf \"%.${2:-2}f\", $1 }"; }  # expression [decimals]
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# The test piece every benchmark plays: three minutes of chords and noise, 44.1 kHz stereo,
# 192 kbit/s. Writes FOLDER/piece.wav and FOLDER/piece.mp3.
bench_piece_seconds=180
bench_make_piece() {  # folder
  sox -n -r 44100 -c 2 -b 16 "$1/piece.wav" synth $bench_piece_seconds \
      sine 220 sine 277 sine 330 pinknoise tremolo 3 40 gain -8 2>/dev/null
  lame --quiet -b 192 "$1/piece.wav" "$1/piece.mp3"
}

# ---- Figures of a running process -------------------------------------------------------------
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }  # user + system, all threads
peak_kib() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
thread_count() { awk '/^Threads/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
# The resident size split by where it comes from, in KiB: "anonymous file-backed". Anonymous pages
# (heap, stacks, relocated data) are the process's own; file-backed ones are the programs' and
# libraries' pages, which other processes mapping the same files share (while one player runs
# alone, nobody does: that is why PSS would not tell them apart here).
resident_split_kib() {
  awk '/^Rss:/ { rss = $2 } /^Anonymous:/ { anon = $2 } END { print anon + 0, rss - anon }' \
    "/proc/$1/smaps_rollup" 2>/dev/null
}
# The context switches of every thread now alive, as "tid count" lines. A thread sleeps and is
# woken once per voluntary switch; the involuntary ones are counted too, as the kernel's own
# count of how often the process took a core.
switches_by_thread() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print tid, n + 0 }' \
      "$task/status" 2>/dev/null
  done
}
# Switches between two samples of switches_by_thread (a thread born meanwhile counts from 0;
# one that ended meanwhile is lost, which the players' steady states do not do).
switches_between() {  # file-before file-after
  awk 'NR == FNR { before[$1] = $2; next } { n += $2 - before[$1] } END { print n + 0 }' "$1" "$2"
}

# ---- Audacious in a private settings folder ----------------------------------------------------
# A folder whose settings enable SDL as the only output (its dummy driver throws the sound away
# at the real-time pace) and, with "spectrum", the Qt spectrum analyzer. Prints the folder.
audacious_home() {  # folder [spectrum]
  local home=$1 wav=$1/short.wav
  mkdir -p "$home/.config/audacious"
  sox -n -r 44100 -c 2 -b 16 "$wav" synth 0.2 sine 440 2>/dev/null
  # A first run writes the plugin registry, which is then edited.
  HOME=$home XDG_CONFIG_HOME=$home/.config SDL_AUDIODRIVER=dummy timeout 20 audacious -H -q "$wav" >/dev/null 2>&1
  python3 - "$home/.config/audacious/plugin-registry" "${2:-}" <<'EOF'
import sys
path, spectrum = sys.argv[1], sys.argv[2] == 'spectrum'
wanted = {'output': {'sdlout.so'}, 'vis': {'qt-spectrum.so'} if spectrum else set(), 'iface': {'qtui.so'}}
lines = open(path).read().split('\n'); kind = None
for i, line in enumerate(lines):
    word = line.split(' ', 1)[0]
    if word in wanted:
        kind = (word, line.split('/')[-1])
    elif line.startswith('enabled ') and kind and kind[0] in wanted:
        lines[i] = 'enabled ' + ('1' if kind[1] in wanted[kind[0]] else '0')
open(path, 'w').write('\n'.join(lines))
EOF
  echo "$home"
}

# ---- bench/README.md ----------------------------------------------------------------------------
bench_report=bench/README.md

# Replaces the section NAME of the report (the lines between its two markers) with standard
# input; a section the file does not hold yet is added at its end. The other sections stay.
bench_write_section() {  # report-file name
  local file=$1 name=$2 body
  body=$(cat)
  [ -f "$file" ] || printf '# Performance report\n' >"$file"
  python3 - "$file" "$name" "$body" <<'EOF'
import sys
path, name, body = sys.argv[1:4]
begin, end = '<!-- section %s -->' % name, '<!-- end %s -->' % name
text = open(path).read()
block = '%s\n%s\n%s' % (begin, body.rstrip('\n'), end)
if begin in text and end in text:
    head, rest = text.split(begin, 1)
    text = head + block + rest.split(end, 1)[1]
else:
    text = text.rstrip('\n') + '\n\n' + block + '\n'
open(path, 'w').write(text)
EOF
}

bench_machine_line() {
  echo "$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), load average $(cut -d' ' -f1-3 /proc/loadavg)"
}

# ---- A player under a private X server ------------------------------------------------------------
# The start of a script that runs $player under its own Xvfb: checks the tools (exit 77 when one
# is missing) and the player, sets work (a scratch folder holding a private runtime folder, run)
# and pid (the script sets it to the player's); at exit the player and the server are stopped and
# the folder removed.
bench_player_session() {  # script-name tools...
  local name=$1 tool
  shift
  for tool in Xvfb xdotool import "$@"; do
    xs_have "$tool" || { echo "$name: $tool is missing (scripts/install-deps)" >&2; exit 77; }
  done
  [ -x "$player" ] || { echo "$name: $player is not built" >&2; exit 1; }
  work=$(mktemp -d)
  pid=""
  trap '[ -n "$pid" ] && xs_stop_pid "$pid"; xs_stop_xvfb; rm -rf "$work"' EXIT
  mkdir -m 700 "$work/run"
  xs_start_xvfb 1024x768x24 || { echo "$name: Xvfb did not start" >&2; exit 77; }
}
