#!/usr/bin/env bash
# Runs a command on the X display in DISPLAY under a window manager, as on a
# technician's desktop: IceWM frames every window with a title bar and
# borders, and its task bar takes a strip off the screen's work area. The
# command starts once the window manager frames windows and has set the work
# area; the window manager stops with it. Exits with the command's status.
set -euo pipefail
config=$(mktemp -d)   # the window manager's own settings, none of the user's
ICEWM_PRIVCFG="$config" icewm >"$config/log" 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true; rm -rf "$config"' EXIT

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
  kill -0 "$manager" 2>/dev/null || break
  sleep 0.05
done
echo "with-window-manager: icewm did not come up" >&2
cat "$config/log" >&2
exit 1
