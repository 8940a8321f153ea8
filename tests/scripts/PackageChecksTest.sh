#!/usr/bin/env bash
# The package checks of the set-up: the daily start (build-app.sh) needs only
# what building and running KORVA needs, and names what of that is missing; the
# test command's set-up needs everything. dpkg, apt-get, id and cmake are stood
# in for, so nothing is installed or built: each case says which packages are
# missing and whose the run is, and checks what the script did.
set -uo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

checkout="$work/checkout"   # the scripts alone: their build goes to checkout/build
mkdir -p "$checkout" "$work/bin"
cp -r "$source/scripts" "$checkout/"
cat >"$work/bin/dpkg" <<'STAND_IN'
#!/usr/bin/env bash
# dpkg -s NAME: installed unless named in MISSING
for p in $MISSING; do [ "$p" = "$2" ] && exit 1; done
exit 0
STAND_IN
cat >"$work/bin/id" <<'STAND_IN'
#!/usr/bin/env bash
echo "$AS_UID"
STAND_IN
cat >"$work/bin/apt-get" <<'STAND_IN'
#!/usr/bin/env bash
echo "apt-get $*" >>"$CALLS"
STAND_IN
cat >"$work/bin/cmake" <<'STAND_IN'
#!/usr/bin/env bash
echo "cmake $*" >>"$CALLS"
STAND_IN
chmod +x "$work/bin/"*

failures=0
# run NAME UID "MISSING..." SCRIPT [ARGUMENT...]: runs the script; its status,
# what it printed on stderr and the stood-in calls are then in $status, $err, $calls.
run() {
  name=$1 uid=$2 missing=$3
  shift 3
  : >"$work/calls"
  status=0
  PATH="$work/bin:$PATH" AS_UID=$uid MISSING=$missing CALLS="$work/calls" HOME="$work/home" \
    bash "$checkout/scripts/$@" >"$work/out" 2>"$work/err" || status=$?
  err=$(cat "$work/err")
  calls=$(cat "$work/calls")
}
expect() {   # expect DESCRIPTION CONDITION...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $name: $what" >&2
    echo "  status $status; stderr:" >&2
    sed 's/^/    /' "$work/err" >&2
    echo "  calls:" >&2
    sed 's/^/    /' "$work/calls" >&2
    failures=$((failures + 1))
  fi
}
has() { grep -q -- "$2" <<<"$1"; }
lacks() { ! grep -q -- "$2" <<<"$1"; }

run "a normal user's daily start with test tools missing" 1000 "icewm openbox xvfb libbenchmark-dev usbutils" \
  build-app.sh
expect "it builds and names the program" [ "$status" = 0 ]
expect "it prints the program's path" [ "$(cat "$work/out")" = "$checkout/build/korva" ]
expect "it builds the program" has "$calls" "cmake --build $checkout/build --target korva"
expect "it names no package" lacks "$err" "missing"

run "a normal user's daily start with a build package missing" 1000 "icewm libftdi1-dev cmake" build-app.sh
expect "it stops" [ "$status" != 0 ]
expect "it names what building needs" has "$err" "packages missing: cmake libftdi1-dev;"
expect "it builds nothing" lacks "$calls" "cmake"

run "root's daily start with a build package and a test tool missing" 0 "icewm libgtk-3-dev" build-app.sh
expect "it builds" [ "$status" = 0 ]
expect "it installs what building needs, only" has "$calls" "apt-get install .* libgtk-3-dev$"

run "the test command's check for a normal user with a test tool missing" 1000 "openbox" setup.sh
expect "it stops" [ "$status" != 0 ]
expect "it names the test tool" has "$err" "packages missing: openbox;"

run "the test command's set-up as root with every kind of package missing" 0 "libwxgtk3.2-dev udev openbox" setup.sh
expect "it installs them all" has "$calls" "apt-get install .* libwxgtk3.2-dev udev openbox$"

if [ "$failures" != 0 ]; then
  echo "$failures checks of the package checks failed" >&2
  exit 1
fi
echo "the package checks ask for what each command needs"
