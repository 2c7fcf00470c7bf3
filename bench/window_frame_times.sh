#!/usr/bin/env bash
# Frame times of the real window under a virtual display with the software
# renderer, as the program draws them for a user without a graphics card.
#
#   window_frame_times.sh PROGRAM [LAYOUT.gwl|-] [NAME=VALUE ...]
#       milliseconds per frame, wall and CPU (all threads), from the
#       difference of a short and a long counted run (LUMESTACK_TEST_FRAMES),
#       median of REPEATS pairs; NAME=VALUE entries go to the program's
#       environment (LUMESTACK_TEST_PAN=1, LUMESTACK_TEST_POINTER=1,
#       LUMESTACK_TEST_DIRECT_CANVAS=1, ...)
#   window_frame_times.sh --idle PROGRAM [LAYOUT.gwl|-]
#       CPU seconds an untouched window uses over 10 s, after it settled
#
# SHORT, LONG and REPEATS (default 10, 110, 3) set the runs. Without DISPLAY
# a display of its own is started (1920 x 1080 x 24, room for the 1520 x 920
# window). The renderer runs on LP_NUM_THREADS (default 4) threads.
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"; fi
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
export APPDATA=$settings XDG_CONFIG_HOME=$settings

idle=0
if [ "${1:-}" = --idle ]; then idle=1; shift; fi
program=$1
layout=()
if [ -n "${2:-}" ] && [ "$2" != - ]; then layout=("$2"); fi
shift $(( $# >= 2 ? 2 : 1 ))

if [ $idle = 1 ]; then
  "$program" "${layout[@]}" >/dev/null 2>&1 &
  pid=$!
  sleep 8  # start-up, fit and the GUI library's settings save
  ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  before=$(ticks); sleep 10; after=$(ticks)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  awk -v t="$(( after - before ))" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "idle CPU over 10 s: %.3f s\n", t / hz }'
  exit 0
fi

short=${SHORT:-10} long=${LONG:-110} repeats=${REPEATS:-3}
TIMEFORMAT='%R %U %S'
run() {  # frames -> "wall user sys"
  { time env "$@" LUMESTACK_TEST_FRAMES="$frames" "$program" "${layout[@]}" >/dev/null 2>&1; } 2>&1
}
walls=() cpus=()
for _ in $(seq "$repeats"); do
  frames=$short; read -r w1 u1 s1 < <(run "$@")
  frames=$long; read -r w2 u2 s2 < <(run "$@")
  walls+=("$(awk -v a="$w1" -v b="$w2" -v n=$((long - short)) 'BEGIN { print (b - a) * 1000 / n }')")
  cpus+=("$(awk -v a="$u1 $s1" -v b="$u2 $s2" -v n=$((long - short)) \
    'BEGIN { split(a, x, " "); split(b, y, " "); print (y[1] + y[2] - x[1] - x[2]) * 1000 / n }')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] }'; }
echo "per frame: wall $(median "${walls[@]}") ms, CPU $(median "${cpus[@]}") ms (wall of each pair: ${walls[*]})"
