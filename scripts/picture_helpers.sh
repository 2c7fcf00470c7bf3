# shellcheck shell=bash
# Shared steps of the scripts that draw the pictures in docs/ with the real
# program under a virtual display and real X input (xdotool). A script sets
# `root` (the source folder) and `build` (the build folder), then sources this
# file, which re-runs it under xvfb-run when there is no display and gives it
# a scratch folder `$work` with a fresh settings folder `$work/config`. The
# program runs in `$work`, so a layout file there is named by its bare name
# (the menu bar shows the name given).

: "${root:?}" "${build:?}"
build=$(cd "$build" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"

# Example bench N written to the file NAME in `$work` with its detector
# windows closed, so that the board shows whole: example_file N NAME.
example_file() {
  "$build/lumestack-trace" --write-example "$1" "$work/$2"
  sed -i 's/^showWindow=1$/showWindow=0/' "$work/$2"
}

# Stored position (x, y) of element id $2 in the layout file $1 in `$work`.
position() {
  awk -v id="$2" -F= '$1 == "id" { on = ($2 == id) } on && ($1 == "x" || $1 == "y") { printf "%s ", $2 }' "$work/$1"
}

pid=0 wid=0 cx=0 cy=0 cw=0 ch=0 ccx=0 ccy=0 ppm=1
# Starts the program (arguments: its command line), waits for its window,
# reads the canvas view and focuses the window.
start() {
  rm -f "$work/frames.log"
  (cd "$work" && LUMESTACK_TEST_VIEW=view.txt LUMESTACK_TEST_SCREENSHOT=shot.png \
    LUMESTACK_TEST_SCREENSHOT_ON_USR1=1 LUMESTACK_TEST_LOG=frames.log \
    XDG_CONFIG_HOME="$work/config" APPDATA='' exec "$build/lumestack" "$@") &
  pid=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --pid $pid | head -n 1)
  settle
  read -r cx cy cw ch ccx ccy ppm < "$work/view.txt"
  xdotool windowfocus "$wid"
}

# Waits until the program has drawn two more frames and could rest after the
# last one with its trace up to date, so it has taken in the input sent.
settle() {
  local from=0 line
  [ -s "$work/frames.log" ] && from=$(tail -n 1 "$work/frames.log" | awk '{ print $2 }')
  for _ in $(seq 300); do
    line=$(tail -n 1 "$work/frames.log" 2>/dev/null || true)
    # shellcheck disable=SC2086
    set -- $line
    if [ $# -ge 5 ] && [ "$2" -ge $((from + 2)) ] && [ "$4" = 0 ] && [ "$5" = 1 ]; then return 0; fi
    sleep 0.05
  done
  echo "the program did not settle" >&2
  return 1
}

# Window pixels of a bench point (mm).
sx() { awk -v c="$cx" -v s="$cw" -v w="$1" -v k="$ccx" -v p="$ppm" 'BEGIN { printf "%d", c + s / 2 + (w - k) * p }'; }
sy() { awk -v c="$cy" -v s="$ch" -v w="$1" -v k="$ccy" -v p="$ppm" 'BEGIN { printf "%d", c + s / 2 - (w - k) * p }'; }
move() { xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.08; }
click() { move "$1" "$2"; xdotool click 1; settle; }
chord() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep 0.2; }

# Saves the next frame as $1.
shoot() {
  rm -f "$work/shot.png"
  kill -USR1 $pid
  for _ in $(seq 50); do [ -s "$work/shot.png" ] && break; sleep 0.1; done
  sleep 0.3
  cp "$work/shot.png" "$1"
}
# Saves the next frame's rectangle X Y WIDTH HEIGHT as $1.
shoot_crop() {
  shoot "$work/full.png"
  python3 "$root/scripts/crop_png.py" "$work/full.png" "$1" "$2" "$3" "$4" "$5"
}
stop() { kill $pid; wait $pid 2>/dev/null || true; }
