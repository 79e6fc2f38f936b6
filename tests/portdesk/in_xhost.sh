#!/bin/sh
# Runs a command with a display of its own: an Xvfb server started here
# (inside a test host), stopped when the command ends.
set -eu
dpy=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dpy" 2>/dev/null &
xpid=$!
trap 'kill $xpid 2>/dev/null; rm -f "$dpy"' EXIT
while [ ! -s "$dpy" ]; do
  kill -0 $xpid 2>/dev/null || { echo "in_xhost: Xvfb did not start" >&2; exit 2; }
  sleep 0.05
done
DISPLAY=:$(cat "$dpy")
export DISPLAY
status=0
"$@" || status=$?
exit $status
