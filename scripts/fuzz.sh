#!/usr/bin/env bash
# Runs every fuzz target in the given build folder for a bounded time.
set -euo pipefail
build=$1; seconds=${2:-60}
shopt -s nullglob
for bin in "$build"/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  corpus="tests/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp "$corpus"/* "$work"/ 2>/dev/null || true
  echo "fuzzing $name for ${seconds}s"
  "$bin" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$work"
  rm -rf "$work"
done
