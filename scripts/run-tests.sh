#!/usr/bin/env bash
# Builds KORVA twice (plain, and with AddressSanitizer + UBSan) and runs the whole
# test suite in each build; window tests run under Xvfb. Run as root, it also
# starts the program as a normal user would (scripts/check-user-start.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
xvfb-run -a -s "-screen 0 1600x1200x24 -maxclients 1024" ctest --test-dir build -j "$jobs" --output-on-failure

# A start as a technician makes it, a normal user on a checkout root set up
# (it needs root to make that user).
if [ "$(id -u)" = 0 ]; then
  CMAKE_BUILD_PARALLEL_LEVEL="$jobs" bash scripts/check-user-start.sh
fi

cmake -S . -B build-asan -G Ninja -DKORVA_SANITIZE=ON -DKORVA_BENCHMARKS=OFF
cmake --build build-asan -j "$jobs"
# GTK and fontconfig keep caches alive until exit; leak reports from them say nothing about us.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  xvfb-run -a -s "-screen 0 1600x1200x24 -maxclients 1024" ctest --test-dir build-asan -j "$jobs" --output-on-failure

# Fuzz targets (one per file reader in tests/fuzz/), built with clang and run
# for a bounded time each. They call only window-free code: no display. A fixed
# seed makes a run repeat the same inputs, so a slower machine tries a prefix of
# what a faster one tried, and a failure can be replayed.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DKORVA_FUZZERS=ON -DKORVA_BENCHMARKS=OFF
fuzz_targets=()
for src in tests/fuzz/*.cpp; do
  [ -e "$src" ] && fuzz_targets+=("$(basename "$src" .cpp)")
done
if [ ${#fuzz_targets[@]} -gt 0 ]; then
  cmake --build build-fuzz -j "$jobs" --target "${fuzz_targets[@]}"
  for name in "${fuzz_targets[@]}"; do
    dict=()
    [ -f "tests/fuzz/$name.dict" ] && dict=("-dict=tests/fuzz/$name.dict")
    corpus=$(mktemp -d)
    env -u DISPLAY -u WAYLAND_DISPLAY "./build-fuzz/$name" -seed=1 -max_total_time=20 "${dict[@]}" "$corpus"
    rm -rf "$corpus"
  done
fi
