#!/usr/bin/env bash
# Draws the pictures of the canvas and the palette in docs/ with the real
# program under a virtual display and real X input (xdotool): a Shift-drag
# with its axis-lock guide, a measurement from a lens focus to a sensor
# centre, and the Elements palette with a tile armed and its tooltip.
# Usage: scripts/canvas_pictures.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Example 2 without its detector window, so the board shows whole.
"$build/lumestack-trace" --write-example 2 "$work/expander.gwl"
sed -i 's/^showWindow=1$/showWindow=0/' "$work/expander.gwl"

pid=0 wid=0 cx=0 cy=0 cw=0 ch=0 ccx=0 ccy=0 ppm=1
start() {
  LUMESTACK_TEST_VIEW="$work/view.txt" LUMESTACK_TEST_SCREENSHOT="$work/shot.png" \
    LUMESTACK_TEST_SCREENSHOT_ON_USR1=1 XDG_CONFIG_HOME="$work/config" APPDATA= \
    "$build/lumestack" "$@" &
  pid=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --pid $pid | head -n 1)
  sleep 1.5
  read -r cx cy cw ch ccx ccy ppm < "$work/view.txt"
  xdotool windowfocus "$wid"
}
# Window pixels of a bench point (mm).
sx() { awk -v c="$cx" -v s="$cw" -v w="$1" -v k="$ccx" -v p="$ppm" 'BEGIN { printf "%d", c + s / 2 + (w - k) * p }'; }
sy() { awk -v c="$cy" -v s="$ch" -v w="$1" -v k="$ccy" -v p="$ppm" 'BEGIN { printf "%d", c + s / 2 - (w - k) * p }'; }
move() { xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.08; }
chord() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep 0.2; }
shoot() {
  rm -f "$work/shot.png"
  kill -USR1 $pid
  for _ in $(seq 50); do [ -s "$work/shot.png" ] && break; sleep 0.1; done
  sleep 0.3
  cp "$work/shot.png" "$1"
}
stop() { kill $pid; wait $pid 2>/dev/null || true; }

# A Shift-drag of the second lens, mostly to the right: the X-only guide.
start "$work/expander.gwl"
x=$(sx 276.2) y=$(sy 228.6)
move "$x" "$y"
xdotool keydown shift mousedown 1
for i in $(seq 1 12); do move $((x + i * 9)) $((y + i * 2)); done
shoot "$root/docs/canvas-drag.png"
xdotool mouseup 1 keyup shift
stop

# A measurement from the first lens's rear focus to the sensor centre.
start "$work/expander.gwl"
chord m
move "$(sx 176.2)" "$(sy 228.6)"
xdotool click 1; sleep 0.3
move "$(sx 300)" "$(sy 228.6)"
move "$(sx 426.2)" "$(sy 228.6)"
xdotool click 1; sleep 0.3
move "$(sx 426.2)" "$(sy 150)"
shoot "$root/docs/canvas-measure.png"
stop

# The palette: the Laser tile armed, the pointer on it with its tooltip.
start "$work/expander.gwl"
move 200 106
xdotool click 1; sleep 0.3
move 202 108
shoot "$work/full.png"
python3 "$root/scripts/crop_png.py" "$work/full.png" "$root/docs/palette.png" 0 22 600 880
stop
echo "wrote docs/canvas-drag.png, docs/canvas-measure.png and docs/palette.png"
