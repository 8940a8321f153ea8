#!/usr/bin/env bash
# Builds KORVA twice (plain, and with AddressSanitizer + UBSan) and runs the whole
# test suite in each build; window tests run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
xvfb-run -a -s "-screen 0 1600x1200x24 -maxclients 1024" ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-asan -G Ninja -DKORVA_SANITIZE=ON -DKORVA_BENCHMARKS=OFF
cmake --build build-asan -j "$jobs"
# GTK and fontconfig keep caches alive until exit; leak reports from them say nothing about us.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  xvfb-run -a -s "-screen 0 1600x1200x24 -maxclients 1024" ctest --test-dir build-asan -j "$jobs" --output-on-failure
