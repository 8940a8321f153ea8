#!/usr/bin/env bash
# Builds KORVA and starts it on the simulated controller board.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DKORVA_BENCHMARKS=OFF
cmake --build build --target korva
export KORVA_USB="${KORVA_USB:-simulated}"
exec ./build/korva "$@"
