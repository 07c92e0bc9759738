#!/usr/bin/env bash
# Sets up, builds (in build-run/, apart from the tests' build/) and starts the ticker. Arguments
# go to the program (a message file, say). Where no display answers, the ticker runs in a
# virtual X server of its own, which ends with it; the status is the program's.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh run
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPIMMSG_BENCH=OFF
cmake --build build-run --target pimmsg xshot

# A DISPLAY that is set is used only when an X server answers there; a Wayland session is
# left to the program, which prefers its X11 side and falls back to Wayland.
if [ -n "${WAYLAND_DISPLAY:-}" ] || { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
    exec build-run/pimmsg "$@"
fi

work=$(mktemp -d)
xvfb=
app=
cleanup() {
    [ -z "$app" ] || kill -TERM "$app" 2>/dev/null || true
    [ -z "$xvfb" ] || kill -TERM "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The server admits only holders of a fresh cookie; it loads every entry of its file whatever
# display number that names, and the clients' entry names the number once the server chose it.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY="$work/Xauthority"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie" 2>/dev/null
# In a session of its own: a Ctrl+C in the terminal reaches the ticker, which then closes the
# ordinary way while its server still runs.
setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -auth "$XAUTHORITY" \
    3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null && break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
number=$(head -n 1 "$work/display")
xauth -q add ":$number" . "$cookie" 2>/dev/null
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
# Qt wants a private runtime folder and says so at every start without one; a console login or a
# container often has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
fi

echo "No display answers: the ticker runs in a virtual X server on :$number. To see it:" \
    "DISPLAY=:$number XAUTHORITY=$XAUTHORITY XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR $PWD/build-run/xshot grab ticker.png" \
    "(a PNG of the screen). To stop it: Ctrl+C." >&2
build-run/pimmsg "$@" &
app=$!
trap 'kill -INT "$app" 2>/dev/null || true' INT
trap 'kill -TERM "$app" 2>/dev/null || true' TERM HUP
# A trapped signal interrupts the wait: wait again until the program has ended.
while :; do
    status=0
    wait "$app" || status=$?
    kill -0 "$app" 2>/dev/null || break
done
app=
exit "$status"
