#!/usr/bin/env bash
# Runs every fuzz target in the given build folder, starting from its seed
# corpus; findings are written into the build folder. The time given (60 s
# unless said) is shared out evenly, so adding a target does not make the
# whole run longer.
set -euo pipefail
build=$(cd "$1" && pwd); total=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
targets=()
for bin in "$build"/fuzz_*; do [ -x "$bin" ] && targets+=("$bin"); done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build" >&2; exit 1; }
seconds=$(( total / ${#targets[@]} ))
[ "$seconds" -ge 1 ] || seconds=1
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  corpus="$root/tests/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  artifacts="$build/findings/$name"
  mkdir -p "$artifacts"
  [ -d "$corpus" ] && cp "$corpus"/* "$work"/ 2>/dev/null || true
  echo "fuzzing $name for ${seconds}s"
  status=0
  # The fuzzer's progress lines go to a log; only its verdict is shown.
  log="$artifacts.log"
  "$bin" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" "$work" >"$log" 2>&1 || status=$?
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "$name found a problem; see $artifacts" >&2
    exit "$status"
  fi
  grep -E '^Done [0-9]+ runs' "$log" | sed "s/^/$name: /" || true
done
