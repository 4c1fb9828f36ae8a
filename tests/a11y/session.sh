#!/usr/bin/env bash
# Runs a test program the way a screen reader meets the browser: on a display
# of its own with a window manager, and on a session bus of its own that
# starts the accessibility bus. The program under test switches the toolkit's
# bridge to that bus on for the browser it starts (the other tests keep it off).
#
#   session.sh PROGRAM [ARGS...]
set -euo pipefail

exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -s "$@" <<'INNER'
set -euo pipefail
work="$(mktemp -d)"
cleanup() {
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

HOME="$work" openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
"$@"
INNER
