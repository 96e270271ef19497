#!/usr/bin/env bash
# The live editor against the floor, side by side in one run: bench/x11_moves.sh runs the same
# moves over each executable in turn, round after round, so that the machine's load falls on
# all alike.
#
#   DISPLAY=:N bench/x11_floor.sh BARE EDITOR... [-- MODE... ]
#
# BARE is bench's brindle_bare_window, EDITOR one or more brindle executables (an old build and
# a new, say). MODES defaults to "hover cell"; ROUNDS (default 5) and MOVES (default 1000) come
# from the environment. Prints each run's line, then for each mode and executable the median
# CPU milliseconds per 1,000 moves and its ratio to the bare window's median.
set -euo pipefail
here=$(dirname "$0")
programs=()
while (($#)) && [ "$1" != -- ]; do programs+=("$1"); shift; done
(($#)) && shift
modes=("$@")
((${#modes[@]})) || modes=(hover cell)
rounds=${ROUNDS:-5}
moves=${MOVES:-1000}
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((r = 0; r < rounds; r++)); do
  for mode in "${modes[@]}"; do
    for program in "${programs[@]}"; do
      line=$("$here/x11_moves.sh" "$program" "$mode" "$moves")
      echo "$program $line"
      echo "$program $line" >>"$results"
    done
  done
done
for mode in "${modes[@]}"; do
  bare=""
  for program in "${programs[@]}"; do
    median=$(awk -v p="$program" -v m="$mode" -v n="$moves" '$1 == p && $2 == m {
        split($4, c, "="); print c[2] * 1000 / n }' "$results" | sort -g |
      awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
    [ -z "$bare" ] && bare=$median
    awk -v p="$program" -v m="$mode" -v v="$median" -v b="$bare" 'BEGIN {
      printf "%s %s: %.1f ms per 1,000 moves, %.2f x the bare window\n", m, p, v, v / b }'
  done
done
