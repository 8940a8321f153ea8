#!/usr/bin/env bash
# The README's start as a technician meets it: root has set the machine up,
# owns the checkout and has left a build/ in it; a normal user, in a work
# folder of their own and a fresh login's environment (no session bus),
# builds the program and starts it on the simulated board. Checks that it
# keeps running for 15 seconds without printing anything at all: not a line
# of its own, nor of GTK, GLib or anything they load. Then checks that
# run-app.sh starts that build on the simulated board. Run as root: it
# creates the user if absent, and removes it again, home folder and all, when
# it made it. Takes one build of the program.
set -euo pipefail
cd "$(dirname "$0")/.."
user=korvatech
created=
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --create-home "$user"
  created=yes
fi
home=$(getent passwd "$user" | cut -d: -f6)
checkout=
finish() {
  [ -z "$checkout" ] || rm -rf "$checkout" "$home/.cache/korva/build$checkout"
  # useradd makes no mail spool here, which userdel would say it could not find.
  [ -z "$created" ] || userdel --remove "$user" 2> >(grep -v "mail spool" >&2)
}
trap finish EXIT

checkout=$(mktemp -d /tmp/korva-checkout-XXXXXX)
chmod 755 "$checkout"
tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$checkout"
cmake -S "$checkout" -B "$checkout/build" -G Ninja -DKORVA_BENCHMARKS=OFF >/dev/null

# The program is started itself, not through run-app.sh, so that the time-out
# counts its running only and everything on the console is its own. Prints
# what went wrong, and nothing when all went well.
start='work=$(mktemp -d) && cd "$work" || exit 1
       trap "cd / && rm -rf \"$work\"" EXIT
       korva=$(bash "$1/scripts/build-app.sh" 2>build.log) || { echo "the build failed:"; cat build.log; exit 1; }
       KORVA_USB=simulated xvfb-run -a timeout 15 "$korva" >run.log 2>&1
       status=$?
       if [ "$status" != 124 ] || [ -s run.log ]; then
         echo "$korva exited with $status (124 = still running when stopped) and printed:"
         cat run.log
         exit 1
       fi
       # run-app.sh starts the same build, on the simulated board unless told
       # otherwise, in this folder: the trace lands here once korva opens it.
       KORVA_SIM_TRACE=trace xvfb-run -a timeout 15 bash "$1/scripts/run-app.sh" >app.log 2>&1
       status=$?
       if [ "$status" != 124 ] || ! grep -qx "A: open" trace 2>/dev/null; then
         echo "run-app.sh exited with $status (124 = still running when stopped) and did not open the simulated board:"
         cat app.log
         exit 1
       fi'
status=0
complaints=$(runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
             ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL"} \
             bash -c "$start" _ "$checkout") || status=$?
if [ "$status" != 0 ] || [ -n "$complaints" ]; then
  echo "korva did not start cleanly as $user:" >&2
  echo "$complaints" >&2
  exit 1
fi
echo "korva started as $user from its own work folder, on a checkout and build/ of root's, and printed nothing"
