#!/usr/bin/env bash
# Builds KORVA and starts it on the simulated controller board (KORVA_USB=usb:
# on the real board). It runs in the folder it is started from: KORVA reads
# the compensation files there and writes its logs there.
set -euo pipefail
korva=$(bash "$(dirname "$0")/build-app.sh")
export KORVA_USB="${KORVA_USB:-simulated}"
exec "$korva" "$@"
