#!/usr/bin/env bash
# Builds KORVA and starts it on the real controller board, in the folder it is
# started from (the compensation files and the logs are there).
set -euo pipefail
KORVA_USB=usb exec bash "$(dirname "$0")/run-app.sh" "$@"
