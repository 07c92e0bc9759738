#!/usr/bin/env bash
# Runs a command in the X server of DISPLAY with openbox managing its windows, as on a desktop,
# and ends openbox after it; the command's exit status is the script's.
#   tools/with-wm.sh COMMAND [ARGUMENTS...]
set -uo pipefail
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ((++tries >= 100)); then
        echo "with-wm: openbox did not come up; running without a window manager" >&2
        break
    fi
    sleep 0.1
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
