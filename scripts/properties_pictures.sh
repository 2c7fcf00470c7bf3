#!/usr/bin/env bash
# Draws the pictures of the properties panel in docs/ with the real program
# under a virtual display and real X input (xdotool): the sunlight source,
# the collimating lens and the grating of example 0, each selected with a
# click on the bench, with the panel's tile made tall enough to show most
# of its section.
# Usage: scripts/properties_pictures.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
# shellcheck source=scripts/picture_helpers.sh
. "$root/scripts/picture_helpers.sh"

# The first three elements of example 0 are the source, the collimator and
# the grating.
example_file 0 spectrometer.gwl
mkdir -p "$work/config/Lumestack"
printf '[Lumestack][Tiles]\nLeft=0.172\nRight=0.294\nBottom=0.08\n' > "$work/config/Lumestack/lumestack_layout.ini"

start spectrometer.gwl
# The Properties tile: right of the canvas, below the menu bar, above the
# bottom tile.
left=$(awk -v c="$cx" -v s="$cw" 'BEGIN { printf "%d", c + s + 2 }')
for pick in "1 source" "2 lens" "3 grating"; do
  read -r id name <<<"$pick"
  read -r x y <<<"$(position spectrometer.gwl "$id")"
  move "$(sx "$x")" "$(sy "$y")"; sleep 0.2
  xdotool click 1; sleep 0.3
  # The pointer rests off the canvas, so no hover marks are drawn.
  move 5 900; sleep 0.4
  shoot_crop "$root/docs/properties-$name.png" "$left" 22 $((1520 - left)) 800
done
stop
echo "wrote docs/properties-source.png, docs/properties-lens.png and docs/properties-grating.png"
