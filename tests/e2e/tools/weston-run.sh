#!/usr/bin/env bash
# weston-run.sh COMMAND [ARGS]: runs COMMAND natively on Wayland, under a headless weston of its
# own (a runtime folder of its own, 0700), and ends with COMMAND's status.
set -euo pipefail
work=$(mktemp -d)
trap 'kill "$weston" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=wayland-pimmsg QT_QPA_PLATFORM=wayland
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 >"$work/weston.log" 2>&1 &
weston=$!
for _ in $(seq 400); do
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    kill -0 "$weston" 2>/dev/null || { cat "$work/weston.log" >&2; exit 1; }
    sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { echo "weston did not start" >&2; exit 1; }
status=0
"$@" || status=$?
exit "$status"
