#!/usr/bin/env bash
# Draws the README's overview pictures in docs/ with the real program under a
# virtual display and real X input (xdotool): the whole window at start
# (example 0 with its detector window) with the grating selected and the
# Readouts tab shown, and the canvas of each of the seven example benches
# with their detector windows closed.
# Usage: scripts/overview_pictures.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
# shellcheck source=scripts/picture_helpers.sh
. "$root/scripts/picture_helpers.sh"

# The window at start, in its first-use layout; element 3 of example 0 is
# the grating.
example_file 0 spectrometer.gwl
start
read -r x y <<<"$(position spectrometer.gwl 3)"
click "$(sx "$x")" "$(sy "$y")"
click 1293 658  # the Readouts tab of the bottom tile
# The pointer rests on the status bar, so no hover marks are drawn.
move 5 912
settle
shoot "$root/docs/screenshot.png"
stop

for n in $(seq 0 6); do
  example_file "$n" "example-$n.gwl"
  start "example-$n.gwl"
  move 5 912
  settle
  shoot_crop "$root/docs/example-$n.png" "$cx" "$cy" "$cw" "$ch"
  stop
done
echo "wrote docs/screenshot.png and docs/example-0.png ... docs/example-6.png"
