#!/usr/bin/env bash
# Checks that the source folders stay dependency layers, from the includes:
# - core (src/model, layout, optics, detectors, examples) and the tracer tool
#   include no GUI header (imgui, GLFW, GL) and nothing of ui/ or app/;
# - the console files of src/app include no GUI header, nothing of ui/ and of
#   app/ only other console files;
# - ui widgets include nothing of app/ and no ui panel;
# - ui panels include of app/ only app/app_state.h;
# - the files of src/app and src/ui include no circle (a header and its
#   source file count as one unit).
# Usage: check_layers.sh ROOT "PANEL_SOURCES" "CONSOLE_SOURCES", the lists
# space-separated and relative to ROOT, as CMake builds those libraries.
set -euo pipefail

root=$1
read -r -a panel_files <<<"${2:-}"
read -r -a console_files <<<"${3:-}"
src=$root/src
failed=0

fail() {
  echo "$1" >&2
  failed=1
}

# "src/ui/palette.cpp" or "ui/palette.h" -> "ui/palette": a unit is a
# header with its source. Sets REPLY (no subshell: this runs for every include).
unit_of() {
  REPLY=${1#src/}
  REPLY=${REPLY%.*}
}

# Sets REPLY to the path with "." and "dir/.." steps removed.
normalize() {
  local part out=()
  local IFS=/
  for part in $1; do
    case $part in
      '' | .) ;;
      ..) if [ ${#out[@]} -gt 0 ] && [ "${out[-1]}" != .. ]; then unset 'out[-1]'; else out+=(..); fi ;;
      *) out+=("$part") ;;
    esac
  done
  REPLY="${out[*]}"
}

declare -A panel_units=() console_units=()
for f in "${panel_files[@]}"; do
  [ -f "$root/$f" ] || fail "listed panel source $f does not exist"
  unit_of "$f"
  panel_units[$REPLY]=1
done
for f in "${console_files[@]}"; do
  [ -f "$root/$f" ] || fail "listed console source $f does not exist"
  unit_of "$f"
  console_units[$REPLY]=1
done

# Prints "file<TAB>include" for every include of the files (file relative
# to ROOT), the include resolved against src when it names a file of the
# tree ("ui/x.h", "x.h" beside the including file, "../ui/x.h"), as
# written otherwise.
includes_of() {
  [ $# -gt 0 ] || return 0
  local line file inc dir
  local pattern='^(.*):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"]'
  while IFS= read -r line; do
    [[ $line =~ $pattern ]] || continue
    file=${BASH_REMATCH[1]#"$root"/}
    inc=${BASH_REMATCH[2]}
    dir=${file%/*}
    if [ -f "$root/$dir/$inc" ]; then
      normalize "$dir/$inc"
      inc=${REPLY#src/}
    elif [ -f "$src/$inc" ]; then
      normalize "$inc"
      inc=$REPLY
    fi
    printf '%s\t%s\n' "$file" "$inc"
  done < <(grep -H -E '^[[:space:]]*#[[:space:]]*include' "$@")
}

is_gui_header() {
  [[ $1 =~ ^(imgui[^/]*|GLFW/.*|GL/.*|GLES[0-9]*/.*|KHR/.*)$ ]]
}

sources_under() {
  find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort
}

mapfile -t core_files < <(sources_under "$src/model" "$src/layout" "$src/optics" "$src/detectors" \
  "$src/examples" "$root/tools/trace_cli")
mapfile -t ui_files < <(sources_under "$src/ui")
mapfile -t app_files < <(sources_under "$src/app")

while IFS=$'\t' read -r file inc; do
  if is_gui_header "$inc"; then
    fail "$file: the core includes the GUI header <$inc>"
  elif [[ $inc == ui/* || $inc == app/* ]]; then
    fail "$file: the core includes \"$inc\""
  fi
done < <(includes_of "${core_files[@]}")

while IFS=$'\t' read -r file inc; do
  unit_of "$file"
  if [ -n "${panel_units[$REPLY]:-}" ]; then
    if [[ $inc == app/* && $inc != app/app_state.h ]]; then
      fail "$file: a panel includes \"$inc\"; of app/ panels use only app/app_state.h"
    fi
    continue
  fi
  unit_of "$inc"
  if [[ $inc == app/* ]]; then
    fail "$file: a widget includes \"$inc\"; widgets take plain values"
  elif [[ $inc == ui/* && -n "${panel_units[$REPLY]:-}" ]]; then
    fail "$file: a widget includes the panel \"$inc\""
  fi
done < <(includes_of "${ui_files[@]}")

while IFS=$'\t' read -r file inc; do
  unit_of "$file"
  [ -n "${console_units[$REPLY]:-}" ] || continue
  unit_of "$inc"
  if is_gui_header "$inc"; then
    fail "$file: a console file includes the GUI header <$inc>"
  elif [[ $inc == ui/* ]]; then
    fail "$file: a console file includes \"$inc\""
  elif [[ $inc == app/* && -z "${console_units[$REPLY]:-}" ]]; then
    fail "$file: a console file includes \"$inc\", which is not a console file"
  fi
done < <(includes_of "${app_files[@]}")

# Include circles among the units of app/ and ui/: tsort names the units of
# a loop. Every unit is listed with itself, so that each one takes part.
edges=$(includes_of "${app_files[@]}" "${ui_files[@]}" | while IFS=$'\t' read -r file inc; do
  unit_of "$file"
  from=$REPLY
  echo "$from $from"
  if [[ $inc == app/* || $inc == ui/* ]]; then
    unit_of "$inc"
    [ "$REPLY" = "$from" ] || echo "$from $REPLY"
  fi
done)
if ! loops=$(tsort <<<"$edges" 2>&1 >/dev/null); then
  fail "include circle among the files of src/app and src/ui:"
  fail "$(grep -v 'input contains a loop' <<<"$loops" | sed 's/^tsort: /  /')"
fi

if [ "$failed" -ne 0 ]; then
  echo "layering check failed" >&2
  exit 1
fi
echo "layering check passed: ${#core_files[@]} core, ${#ui_files[@]} ui and ${#app_files[@]} app files"
