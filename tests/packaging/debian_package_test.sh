#!/usr/bin/env bash
# Builds the Debian package with CPack and checks its control fields, its
# dependencies and its files.
#   debian_package_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$work/lumestack_1.0.0_amd64.deb"
[ -f "$deb" ] || { ls "$work"; fail "no lumestack_1.0.0_amd64.deb"; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = lumestack ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 1.0.0 ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
field Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"

# Depends: the font, and the package of every library the programs load.
depends=$(field Depends)
echo "Depends: $depends"
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | sort -u)
grep -qx fonts-roboto-unhinted <<<"$names" || fail "Depends lacks fonts-roboto-unhinted"
! grep -- '-dev$' <<<"$names" || fail "Depends names development packages"
dpkg-deb -x "$deb" "$work/root"
for program in lumestack lumestack-trace; do
  # Each library the program names, where the loader finds it here, and the
  # package that owns that file.
  ldd "$work/root/usr/bin/$program" >"$work/ldd"
  for lib in $(objdump -p "$work/root/usr/bin/$program" | awk '$1 == "NEEDED" { print $2 }'); do
    path=$(awk -v lib="$lib" '$1 == lib && $2 == "=>" { print $3 }' "$work/ldd")
    [ -n "$path" ] || fail "$program needs $lib, which the loader does not find"
    owner=$( (dpkg -S "$path" || dpkg -S "$(realpath "$path")") 2>/dev/null | head -n 1 | sed 's/[:,].*//' || true)
    [ -n "$owner" ] || fail "no package owns $path"
    grep -qx -- "$owner" <<<"$names" || fail "$program needs $lib from $owner, which Depends lacks"
  done
done

# Files: exactly the installed tree under /usr, owned by root, not writable
# by others.
dpkg-deb --contents "$deb" >"$work/contents"
awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sed 's#^\./usr/##' | LC_ALL=C sort >"$work/files"
diff -u "$here/installed_files.txt" "$work/files" || fail "package files differ"
awk '$2 != "root/root" || $1 ~ /^.{8}w/' "$work/contents" | grep . && fail "files not owned by root or writable by others"
awk '$6 ~ /^\.\/usr\/bin\/./ && $1 !~ /^d/ && $1 != "-rwxr-xr-x"' "$work/contents" | grep . && fail "programs without mode 755"
echo "package fields, dependencies and files are as expected"
