#!/usr/bin/env bash
# Builds and runs every test: the Release build's tests (window tests under a
# virtual display), the same tests built with address and undefined-behaviour
# sanitizers, and a bounded run of the fuzz targets (layout reader, font
# check), 60 s in all.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

passed=0
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

run_ctest() {
  # Window tests need a display; give them a virtual one when there is none.
  local display=()
  [ -z "${DISPLAY:-}" ] && display=(xvfb-run -a -s "-screen 0 1920x1080x24")
  "${display[@]}" ctest --test-dir "$1" --output-on-failure -j"$jobs" | tee "$summary"
  local ran
  ran=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$summary" | tail -n 1)
  passed=$((passed + ${ran:-0}))
}

echo "== Release build"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$jobs"
run_ctest build/release

echo "== Sanitizer build (address, undefined behaviour)"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DLUMESTACK_SANITIZE=ON -DLUMESTACK_BENCH=OFF >/dev/null
cmake --build build/sanitize -j"$jobs"
# Leaks are checked. The GL driver is kept loaded to the end so that the
# check can tell its blocks apart (see tests/support/keep_gl_driver_loaded.c);
# preloading it ahead of the sanitizer runtime is what the link-order
# setting allows.
cc -shared -fPIC -O2 -o build/sanitize/keep_gl_driver_loaded.so tests/support/keep_gl_driver_loaded.c -ldl
LD_PRELOAD="$PWD/build/sanitize/keep_gl_driver_loaded.so" \
  ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan_gl_driver.supp" \
  UBSAN_OPTIONS=print_stacktrace=1 run_ctest build/sanitize

echo "== Fuzzing (bounded)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMESTACK_FUZZ=ON -DLUMESTACK_GUI=OFF -DLUMESTACK_TESTS=OFF -DLUMESTACK_BENCH=OFF >/dev/null
cmake --build build/fuzz -j"$jobs"
bash scripts/fuzz.sh build/fuzz "${FUZZ_SECONDS:-60}"

echo "tests: $passed passed, 0 failed"
