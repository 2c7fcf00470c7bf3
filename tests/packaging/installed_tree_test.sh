#!/usr/bin/env bash
# Installs the build with DESTDIR into a temporary folder and runs the
# installed programs from there, then again after the tree has been moved to
# another prefix: they must find their pictures relative to themselves.
#   installed_tree_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$build/lumestack-trace" --example 4 >"$work/build.json"

# Runs the installed copy under PREFIX and checks what it reports.
check_prefix() {
  local prefix=$1 status=0
  (cd "$prefix" && find . ! -type d | sed 's#^\./##' | LC_ALL=C sort) >"$work/files"
  diff -u "$here/installed_files.txt" "$work/files" || fail "installed files under $prefix differ"

  "$prefix/bin/lumestack" --check-files >"$work/check.txt" || status=$?
  cat "$work/check.txt"
  [ "$status" -eq 0 ] || fail "--check-files under $prefix ended with status $status"
  [ "$(tail -n 1 "$work/check.txt")" = "all files present" ] || fail "--check-files under $prefix did not pass"
  # The pictures must come from this tree, not from the build or source tree.
  grep -qxF "assets: $prefix/bin/../share/lumestack" "$work/check.txt" ||
    fail "the installed program under $prefix did not take its own share/lumestack"

  "$prefix/bin/lumestack-trace" --example 4 >"$work/installed.json"
  cmp "$work/build.json" "$work/installed.json" || fail "lumestack-trace under $prefix prints other JSON"
}

DESTDIR="$work/stage" "$cmake" --install "$build" --prefix /opt/lumestack >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
check_prefix "$work/stage/opt/lumestack"

# Each theme icon is a PNG of the size its folder names.
for png in "$work"/stage/opt/lumestack/share/icons/hicolor/*/apps/lumestack.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "$png is not a PNG file"
  [ "$((16#${header:32:8}))x$((16#${header:40:8}))" = "$size" ] || fail "$png is not $size"
done

mkdir -p "$work/elsewhere"
mv "$work/stage/opt/lumestack" "$work/elsewhere/prefix"
check_prefix "$work/elsewhere/prefix"
echo "installed tree works at both prefixes"
