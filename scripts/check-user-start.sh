#!/usr/bin/env bash
# The README's start as a technician meets it: root has set the machine up,
# owns the checkout and has left a build/ in it; a normal user, in a work
# folder of their own and a fresh login's environment, starts the program on
# the simulated board. Checks that it builds and keeps running for a few
# seconds, with no line of its own or of GTK and GLib on the console. Run as
# root: it creates the user if absent. Takes one build of the program.
set -euo pipefail
cd "$(dirname "$0")/.."
user=korvatech
id -u "$user" >/dev/null 2>&1 || useradd --create-home "$user"
home=$(getent passwd "$user" | cut -d: -f6)

checkout=$(mktemp -d /tmp/korva-checkout-XXXXXX)
trap 'rm -rf "$checkout" "$home/.cache/korva/build$checkout"' EXIT
chmod 755 "$checkout"
tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$checkout"
cmake -S "$checkout" -B "$checkout/build" -G Ninja -DKORVA_BENCHMARKS=OFF >/dev/null

# The build first, so that the time-out counts the program's running only.
start='work=$(mktemp -d) && cd "$work" || exit 1
       bash "$1/scripts/build-app.sh" >build.log 2>&1 || { cat build.log; exit 1; }
       xvfb-run -a timeout 15 bash "$1/scripts/run-app.sh" >run.log 2>&1
       status=$?
       grep -E "^\(korva:[0-9]+\)|^korva: " run.log
       cd / && rm -rf "$work"
       exit "$status"'
status=0
complaints=$(runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
             ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL"} \
             bash -c "$start" _ "$checkout") || status=$?
if [ "$status" != 124 ] || [ -n "$complaints" ]; then
  echo "korva did not start cleanly as $user (exit $status, 124 = still running when stopped):" >&2
  echo "$complaints" >&2
  exit 1
fi
echo "korva started as $user from its own work folder, on a checkout and build/ of root's"
