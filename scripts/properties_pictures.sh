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
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Example 0 without its detector window; the first three elements are the
# source, the collimator and the grating.
"$build/lumestack-trace" --write-example 0 "$work/spectrometer.gwl"
sed -i 's/^showWindow=1$/showWindow=0/' "$work/spectrometer.gwl"
mkdir -p "$work/config/Lumestack"
printf '[Lumestack][Tiles]\nLeft=0.172\nRight=0.294\nBottom=0.08\n' > "$work/config/Lumestack/lumestack_layout.ini"

# Stored position (x, y) of element id $1.
position() { awk -v id="$1" -F= '$1 == "id" { on = ($2 == id) } on && ($1 == "x" || $1 == "y") { printf "%s ", $2 }' \
  "$work/spectrometer.gwl"; }

LUMESTACK_TEST_VIEW="$work/view.txt" LUMESTACK_TEST_SCREENSHOT="$work/shot.png" \
  LUMESTACK_TEST_SCREENSHOT_ON_USR1=1 XDG_CONFIG_HOME="$work/config" APPDATA= \
  "$build/lumestack" "$work/spectrometer.gwl" &
pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --pid $pid | head -n 1)
sleep 1.5
read -r cx cy cw ch ccx ccy ppm < "$work/view.txt"
xdotool windowfocus "$wid"
sx() { awk -v c="$cx" -v s="$cw" -v w="$1" -v k="$ccx" -v p="$ppm" 'BEGIN { printf "%d", c + s / 2 + (w - k) * p }'; }
sy() { awk -v c="$cy" -v s="$ch" -v w="$1" -v k="$ccy" -v p="$ppm" 'BEGIN { printf "%d", c + s / 2 - (w - k) * p }'; }
shoot() {
  rm -f "$work/shot.png"
  kill -USR1 $pid
  for _ in $(seq 50); do [ -s "$work/shot.png" ] && break; sleep 0.1; done
  sleep 0.3
  cp "$work/shot.png" "$1"
}
# The Properties tile: right of the canvas, below the menu bar, above the
# bottom tile.
left=$(awk -v c="$cx" -v s="$cw" 'BEGIN { printf "%d", c + s + 2 }')
for pick in "1 source" "2 lens" "3 grating"; do
  set -- $pick
  read -r x y <<<"$(position "$1")"
  xdotool mousemove --window "$wid" "$(sx "$x")" "$(sy "$y")"; sleep 0.3
  xdotool click 1; sleep 0.3
  # The pointer rests off the canvas, so no hover marks are drawn.
  xdotool mousemove --window "$wid" 5 900; sleep 0.5
  shoot "$work/full.png"
  python3 "$root/scripts/crop_png.py" "$work/full.png" "$root/docs/properties-$2.png" "$left" 22 $((1520 - left)) 800
done
kill $pid
wait $pid 2>/dev/null || true
echo "wrote docs/properties-source.png, docs/properties-lens.png and docs/properties-grating.png"
