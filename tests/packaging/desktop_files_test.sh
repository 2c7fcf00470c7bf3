#!/usr/bin/env bash
# Runs the freedesktop.org validators on the desktop entry and the AppStream
# file, checks with a private MIME database that layout files get their type
# by name and by their first line, and checks the manual pages.
#   desktop_files_test.sh PACKAGING_DIR LUMESTACK_TRACE
set -euo pipefail
data=$1
trace=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
type=application/x-lumestack-layout

# Both validators exit non-zero on errors; warnings fail here too.
desktop-file-validate "$data/lumestack.desktop" | tee "$work/desktop.log"
! grep -E '(error|warning):' "$work/desktop.log" || fail "desktop entry has errors or warnings"
grep -qxF "MimeType=$type;" "$data/lumestack.desktop" || fail "desktop entry does not name $type"
appstreamcli validate --no-net "$data/example.lumestack.Lumestack.metainfo.xml" ||
  fail "AppStream metainfo does not validate"

# A MIME database of our own, built from the package's file.
mkdir -p "$work/share/mime/packages"
cp "$data/lumestack.mime.xml" "$work/share/mime/packages/lumestack.xml"
XDG_DATA_HOME="$work/share" update-mime-database "$work/share/mime" 2>"$work/mime.log" || { cat "$work/mime.log"; fail "update-mime-database failed"; }
[ ! -s "$work/mime.log" ] || { cat "$work/mime.log"; fail "update-mime-database complained"; }

mkdir "$work/files"
"$trace" --write-example 0 "$work/files/bench.gwl" || fail "could not write an example layout file"
cp "$work/files/bench.gwl" "$work/files/bench-no-extension"
{ echo GLINTWORK; tail -n +2 "$work/files/bench.gwl"; } >"$work/files/old-header"
echo "just some text" >"$work/files/renamed.gwl"
echo "just some text" >"$work/files/plain-text"

# file name | expected type
cases=(
  "bench.gwl|$type"
  "bench-no-extension|$type"
  "old-header|$type"
  "renamed.gwl|$type"
  "plain-text|text/plain"
)
for c in "${cases[@]}"; do
  name=${c%%|*}
  want=${c#*|}
  got=$(XDG_DATA_HOME="$work/share" XDG_DATA_DIRS=/usr/share \
        gio info -a standard::content-type "$work/files/$name" | sed -n 's/^ *standard::content-type: //p')
  [ "$got" = "$want" ] || fail "$name has type '$got', expected '$want'"
done

# Manual pages: no troff warnings, and every option of --help is described.
for page in lumestack.1 lumestack-trace.1; do
  groff -man -ww -z "$data/$page" 2>"$work/groff.log"
  [ ! -s "$work/groff.log" ] || { cat "$work/groff.log"; fail "$page has troff warnings"; }
done
sed 's/\\-/-/g' "$data/lumestack-trace.1" >"$work/trace-page.txt"
"$trace" --help | grep -oE -- '^  --[a-z][a-z-]*' | sort -u | while read -r option; do
  [ -n "$option" ] || continue
  grep -qF -- "$option" "$work/trace-page.txt" || fail "lumestack-trace.1 does not describe $option"
done
echo "desktop entry, metainfo, MIME type and manual pages are valid"
