#!/bin/sh
# Opens the check window under a virtual X server, moves the pointer into it with xdotool and
# expects the program to see the motion and close cleanly. Usage: windowcheck.sh <build dir>
set -e
exe="$1/platform/nme/nme_windowcheck"
xvfb-run -a sh -c "
  '$exe' & pid=\$!
  sleep 1
  xdotool search --sync --name windowcheck mousemove --window %1 40 30
  wait \$pid
"
