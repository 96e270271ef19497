#!/usr/bin/env bash
# The live editor under a real X server: its CPU time for pointer moves to new cells on a
# 255 x 255 map at zoom 3, and its memory after them.
#
#   DISPLAY=:N bench/x11_moves.sh EDITOR MODE [MOVES]
#
# EDITOR is the brindle executable, or bench's brindle_bare_window (the floor: the same moves
# over a bare Qt window); MODE is "hover" (no button held), "cell" (hover moves that stay
# inside one cell, back and forth between two points of it), "pen" (a Pen drag),
# "pen-scroll" (the drag, then ten wheel notches down and ten up over the map, which repaint
# the whole viewport, before the memory is read) or "maximised" (the window maximised, then
# the Pen drag, the memory read once the editor is at rest).
# Needs a running X server with a window manager (Xvfb and openbox), xdotool and the sample
# tileset. Prints one line: the mode, the moves, the editor's CPU milliseconds for them, per
# move, and its resident memory afterwards (VmRSS, and its anonymous, file and shared parts,
# and the proportional set size of /proc/PID/smaps_rollup). Moves are 2 ms apart, each to the next cell
# of a path that goes back and forth over the visible cells. The window is made 1,050 x 800
# (a map viewport of about 1,000 x 700). With SHOT=FILE the screen is saved after the moves,
# with SMAPS=FILE the editor's memory map, SETTLE=SECONDS the wait before the memory is read
# (1.5), with PERF=FILE a profile of the moves (perf).
set -euo pipefail
editor=$(realpath "$1")
mode=$2
moves=${3:-1000}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$work/map" "$work/tiles"
cp "$here/example/tiles/tiles.bmp" "$work/tiles/"
python3 - "$work" <<'EOF'
import struct, sys
work = sys.argv[1]
bmp = open(work + "/tiles/tiles.bmp", "rb").read()
tiles = abs(struct.unpack("<i", bmp[22:26])[0]) // 8
data = b"live\r\n" + struct.pack("<ii", 255, 255)
for x in range(255):
    for y in range(255):
        data += struct.pack("<i", (x * 7 + y * 3) % tiles)
open(work + "/map/live.map", "wb").write(data)
EOF

cd "$work"
bare=0
case "$(basename "$editor")" in brindle_bare_window*) bare=1 ;; esac
if ((bare)); then
  "$editor" >/dev/null 2>&1 &
  pid=$!
  window=$(xdotool search --sync --name "Bare Qt window" | head -1)
else
  "$editor" map/live.map >/dev/null 2>&1 &
  pid=$!
  window=$(xdotool search --sync --name "Brindle v0.1" | head -1)
fi
sleep 1
if [ "$mode" = maximised ]; then
  # A double click on the title bar, which openbox takes as Maximize (xdotool gives the
  # client's corner some 20 pixels below where it is drawn).
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + 300)) $((Y - 31)) click --repeat 2 --delay 80 1
else
  xdotool windowsize --sync "$window" 1050 800
fi
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y: the client area's corner
# Zoom*3 on the toolbar, then the pointer into the map's top-left cell.
((bare)) || xdotool mousemove $((X + 330)) $((Y + 13)) click 1
sleep 0.5
left=$((X + 47 + 12))
top=$((Y + 49 + 12))
xdotool mousemove "$left" "$top" # the second row's first cell
sleep 0.3

# The path: 28 cells a row, 16 rows, back and forth, each move to a neighbouring cell.
commands=()
for ((i = 0; i < moves; i++)); do
  row=$(((i / 28) % 16))
  column=$((i % 28))
  if ((row % 2 == 1)); then column=$((27 - column)); fi
  if [ "$mode" = cell ]; then # two points 8 pixels apart in the first cell
    commands+=(mousemove $((left - 4 + 8 * (i % 2))) "$top" sleep 0.002)
  else
    commands+=(mousemove $((left + 24 * column)) $((top + 24 * row)) sleep 0.002)
  fi
done

# CPU nanoseconds of all the editor's threads.
ticks() { cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%d", ns}'; }
held=1
case "$mode" in hover | cell) held=0 ;; esac
((held)) && xdotool mousedown 1
sleep 0.2
if [ -n "${PERF:-}" ]; then # a profile of the editor during the moves
  perf record -q -F 4999 --call-graph "${PERF_CALLS:-fp}" -o "$PERF" -p "$pid" 2>/dev/null &
  perfpid=$!
  sleep 0.3
fi
before=$(ticks)
xdotool "${commands[@]}"
sleep 0.3
after=$(ticks)
[ -n "${PERF:-}" ] && kill -INT "$perfpid" && wait "$perfpid" || true
((held)) && xdotool mouseup 1
if [ "$mode" = pen-scroll ]; then
  for button in 5 4; do
    for ((i = 0; i < 10; i++)); do xdotool click "$button" sleep 0.05; done
  done
fi
sleep "${SETTLE:-1.5}" # the editor at rest lets its render image go after a second
[ -n "${SHOT:-}" ] && import -window root "$SHOT"
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
anon=$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status")
file=$(awk '/^RssFile:/ {print $2}' "/proc/$pid/status")
shmem=$(awk '/^RssShmem:/ {print $2}' "/proc/$pid/status")
pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
[ -n "${SMAPS:-}" ] && cp "/proc/$pid/smaps" "$SMAPS"
awk -v m="$mode" -v n="$moves" -v t=$((after - before)) -v rss="$rss" -v anon="$anon" \
  -v file="$file" -v shmem="$shmem" -v pss="$pss" 'BEGIN {
  ms = t / 1e6
  printf "%s moves=%d cpu_ms=%.0f per_move_ms=%.3f rss_mib=%.1f anon_mib=%.1f file_mib=%.1f" \
    " shmem_mib=%.1f pss_mib=%.1f\n", m, n, ms, ms / n, rss / 1024, anon / 1024, file / 1024,
    shmem / 1024, pss / 1024
}'
