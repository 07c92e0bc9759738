#!/usr/bin/env bash
# Runs a Qt Test program on a private X server with a window manager, as on a desktop.
# Usage: x11-run.sh TEST [ARGUMENTS]
source "$(dirname "$0")/../lib/x11.bash"
x11_start --wm
"$PROGRAM" -platform xcb "${@:2}"
