#!/usr/bin/env bash
# Runs a command on the X display in DISPLAY under a window manager, as on a
# technician's desktop:
#
#   with-window-manager.sh icewm|openbox COMMAND [ARGUMENT...]
#
# IceWM frames every window with a title bar and borders, and its task bar
# takes a strip off the screen's work area. Openbox, the window manager of
# LXDE, frames them in its own way and, alone, leaves the whole screen to the
# windows. The command starts once the window manager frames windows and has
# set the work area; the window manager stops with it. Exits with the
# command's status.
set -euo pipefail
manager=${1:-}
if [ $# -lt 2 ] || { [ "$manager" != icewm ] && [ "$manager" != openbox ]; }; then
  echo "usage: with-window-manager.sh icewm|openbox COMMAND [ARGUMENT...]" >&2
  exit 2
fi
shift
config=$(mktemp -d)   # the window manager's own settings and files, none of the user's
if [ "$manager" = icewm ]; then
  ICEWM_PRIVCFG="$config" icewm >"$config/log" 2>&1 &
else
  XDG_CONFIG_HOME="$config" XDG_CACHE_HOME="$config" openbox --sm-disable >"$config/log" 2>&1 &
fi
running=$!
trap 'kill "$running" 2>/dev/null || true; wait "$running" 2>/dev/null || true; rm -rf "$config"' EXIT

ready() {
  xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_FRAME_EXTENTS &&
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='
}
for _ in $(seq 200); do   # 10 s at most; it takes about 0.1 s
  if ready; then
    status=0
    "$@" || status=$?
    exit "$status"
  fi
  kill -0 "$running" 2>/dev/null || break
  sleep 0.05
done
echo "with-window-manager: $manager did not come up" >&2
cat "$config/log" >&2
exit 1
