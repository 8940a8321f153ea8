#!/usr/bin/env bash
# Builds the program (not the tests) and prints its path. The build goes to
# build/ in the checkout when this user may write everything there; otherwise
# (a checkout that root set up, or a build/ root left behind) to a folder of
# the user's own, so one checkout serves every user of the machine. It needs
# only what building and running KORVA needs: a tool that only the tests use
# may be missing.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
bash "$repo/scripts/setup.sh" app >&2

may_build_in() {
  if [ -e "$1" ]; then
    [ -w "$1" ] && [ -z "$(find "$1" ! -writable -print -quit 2>/dev/null)" ]
  else
    [ -w "$(dirname "$1")" ]
  fi
}

build="$repo/build"
may_build_in "$build" || build="${XDG_CACHE_HOME:-$HOME/.cache}/korva/build$repo"
cmake -S "$repo" -B "$build" -G Ninja -DKORVA_BENCHMARKS=OFF >&2
cmake --build "$build" --target korva >&2
echo "$build/korva"
