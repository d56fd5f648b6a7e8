#!/bin/sh
# Opens the check window under a virtual X server, moves the pointer into it with xdotool and
# expects the program to see the motion in stage pixels and close cleanly; then the same with
# the stage shown scaled (SHOW_ALL) in a window resized to twice its size.
# Usage: windowcheck.sh <build dir>
set -e
exe="$1/platform/nme/nme_windowcheck"
xvfb-run -a sh -c "
  '$exe' & pid=\$!
  sleep 1
  xdotool search --sync --name windowcheck mousemove --window %1 40 30
  wait \$pid
"
xvfb-run -a sh -c "
  '$exe' showall & pid=\$!
  sleep 1
  xdotool search --sync --name windowcheck windowsize %1 640 480
  sleep 0.5
  xdotool search --sync --name windowcheck mousemove --window %1 80 60
  wait \$pid
"
