#!/usr/bin/env bash
# Draws the pictures of the canvas and the palette in docs/ with the real
# program under a virtual display and real X input (xdotool): a Shift-drag
# with its axis-lock guide, a measurement from a lens focus to a sensor
# centre, and the Elements palette with a tile armed and its tooltip.
# Usage: scripts/canvas_pictures.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
# shellcheck source=scripts/picture_helpers.sh
. "$root/scripts/picture_helpers.sh"

example_file 2 expander.gwl

# A Shift-drag of the second lens, mostly to the right: the X-only guide.
start expander.gwl
x=$(sx 276.2) y=$(sy 228.6)
move "$x" "$y"
xdotool keydown shift mousedown 1
for i in $(seq 1 12); do move $((x + i * 9)) $((y + i * 2)); done
shoot "$root/docs/canvas-drag.png"
xdotool mouseup 1 keyup shift
stop

# A measurement from the first lens's rear focus to the sensor centre.
start expander.gwl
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
start expander.gwl
move 200 106
xdotool click 1; sleep 0.3
move 202 108
shoot_crop "$root/docs/palette.png" 0 22 600 880
stop
echo "wrote docs/canvas-drag.png, docs/canvas-measure.png and docs/palette.png"
