#!/usr/bin/env bash
# The layering check must pass on the tree and fail on each kind of bad
# include: every case plants one include in a copy of the sources and
# expects the check to fail naming that file.
# Usage: check_layers_test.sh ROOT "PANEL_SOURCES" "CONSOLE_SOURCES"
set -euo pipefail

root=$1
panels=$2
console=$3
check=$root/scripts/check_layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file to change | line to add | what it breaks
cases=(
  'src/optics/trace.cpp|#include <imgui.h>|core uses the GUI library'
  'src/detectors/readout.h|#include <GLFW/glfw3.h>|core uses the window library'
  'src/model/element.cpp|#include <GL/gl.h>|core uses OpenGL'
  'src/layout/layout_file.cpp|#include "ui/value_fields.h"|core uses a widget'
  'src/examples/examples.cpp|#include "app/app_state.h"|core uses the shell'
  'tools/trace_cli/main.cpp|#include "../../src/ui/colours.h"|the tracer uses a widget by a relative path'
  'src/ui/value_fields.h|#include "app/app_state.h"|a widget reads the application state'
  'src/ui/element_symbols.cpp|#include "ui/palette.h"|a widget uses a panel'
  'src/ui/palette.cpp|#include "app/history.h"|a panel calls up into the shell'
  'src/app/image_file.cpp|#include <imgui.h>|a console file uses the GUI library'
  'src/app/self_check.cpp|#include "app/frame.h"|a console file uses the shell'
  'src/app/history.cpp|#include "app/frame.h"|circle: frame -> history -> frame'
  'src/app/tiles.h|#include "app/frame.h"|circle through a header: frame -> tiles.h -> frame'
  'src/ui/bench_view.cpp|#include "element_symbols.h"|circle inside the widgets by a plain name'
)

if ! bash "$check" "$root" "$panels" "$console" >/dev/null; then
  echo "FAIL: the check does not pass on the tree itself" >&2
  exit 1
fi

failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r file line what <<<"$c"
  rm -rf "$work/tree"
  mkdir -p "$work/tree/tools"
  cp -r "$root/src" "$work/tree/src"
  cp -r "$root/tools/trace_cli" "$work/tree/tools/trace_cli"
  printf '%s\n' "$line" >>"$work/tree/$file"
  if output=$(bash "$check" "$work/tree" "$panels" "$console" 2>&1); then
    echo "FAIL: not caught: $what ($line in $file)" >&2
    failures=$((failures + 1))
  elif ! grep -q -F -e "${file#src/}" -e "$(basename "${file%.*}")" <<<"$output"; then
    echo "FAIL: caught, but without naming $file: $what" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "the layering check finds all ${#cases[@]} planted faults"
