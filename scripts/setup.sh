#!/usr/bin/env bash
# Installs on Debian 12 (run as root) what KORVA needs to build and run, lsusb
# and udevadm, which the README's real-board section uses, and what only the
# tests use. Run as another user it only checks that all of it is there, and
# names what is missing.
#
#   setup.sh        everything: the README's set-up and the test command
#   setup.sh app    only what building and running KORVA needs: the daily
#                   start (build-app.sh), which a test tool missing must not stop
set -euo pipefail
# The build also configures the tests, which needs GoogleTest.
app=(build-essential cmake ninja-build pkg-config libwxgtk3.2-dev libftdi1-dev libusb-1.0-0-dev
     libglib2.0-dev libgtk-3-dev libgtest-dev)
board=(usbutils udev)
# Benchmarks; Xvfb; the printouts read back as text; IceWM, Openbox and xprop
# for the window tests under a window manager; clang for the fuzz targets.
tests=(libbenchmark-dev xvfb xauth poppler-utils icewm openbox x11-utils clang-14 libclang-rt-14-dev)
case "${1:-all}" in
  app) packages=("${app[@]}") ;;
  all) packages=("${app[@]}" "${board[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [app]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" != 0 ]; then
  echo "korva: packages missing: ${missing[*]}; install them as root: bash $0" >&2
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
