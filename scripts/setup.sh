#!/usr/bin/env bash
# Installs what KORVA needs to build and test on Debian 12 (run as root), and
# lsusb and udevadm, which the README's real-board section uses. IceWM, Openbox and
# xprop run the window tests that need a window manager. Run as another
# user it only checks that everything is there.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libwxgtk3.2-dev libftdi1-dev libusb-1.0-0-dev
          libglib2.0-dev libgtk-3-dev libgtest-dev libbenchmark-dev xvfb xauth poppler-utils
          icewm openbox x11-utils clang-14 libclang-rt-14-dev usbutils udev)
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
