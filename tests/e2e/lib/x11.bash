# Shared set-up of the tests of the real window: a private Xvfb (and a window manager where a
# test asks for one), a copy of the program in a folder of its own so that its INI file lands
# there, and a few waits. Source it; call x11_start [--wm] first; everything ends on exit.
set -euo pipefail

PROGRAM=${1:?the program path}
XSHOT=${PIMMSG_XSHOT:?the xshot tool}
WORK=$(mktemp -d)

# Only children that still run are ended: the number of one that has already been waited for may
# belong to another test's process by now (the tests run side by side and numbers come round).
x11_cleanup() {
    local pids
    pids=$(jobs -pr)
    [ -z "$pids" ] || kill $pids 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap x11_cleanup EXIT

# running PID: true while PID is a child of this shell that has not ended.
running() { jobs -pr | grep -qx "$1"; }

# end_child PID: ends a child that still runs and waits for it.
end_child() {
    ! running "$1" || kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# x11_start [--wm]: a 1280x800 screen; DISPLAY is exported.
x11_start() {
    local attempt
    for attempt in 1 2 3; do
        start_xvfb && break
        ((attempt < 3)) || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    done
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    if [ "${1:-}" = "--wm" ]; then
        for attempt in 1 2 3; do
            start_wm && break
            ((attempt < 3)) || fail "no window manager: $(cat "$WORK/openbox.log")"
        done
    fi
    mkdir -p "$WORK/app"
    cp "$PROGRAM" "$WORK/app/pimmsg"
    APP="$WORK/app/pimmsg"
    INI="$WORK/app/pimmsg.INI"
}

# start_xvfb: one Xvfb, reachable once this returns true. Servers that start at the same time
# race for display numbers and sockets (one may lose its socket to a neighbour's failed try), so
# the tests of this machine start theirs one at a time, and a server nobody can reach is retried.
# A server that resets when its last client leaves turns away a client that comes in meanwhile,
# and the tests start the program again and again: hence -noreset.
start_xvfb() {
    local fifo="$WORK/displayfd" number lock
    rm -f "$fifo"
    mkfifo "$fifo"
    exec {lock}>/tmp/.pimmsg-xvfb.lock
    flock "$lock"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fifo" {lock}>&- 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    if read -r -t 20 number <"$fifo"; then
        export DISPLAY=":$number"
        wait_until 5 "xprop -root" && { exec {lock}>&-; return 0; }
    fi
    exec {lock}>&-
    end_child "$XVFB_PID"
    return 1
}

# start_wm: openbox, managing windows once this returns true; it names itself before it does,
# and the work area comes once it does.
start_wm() {
    openbox --sm-disable >>"$WORK/openbox.log" 2>&1 &
    local wm=$!
    local deadline=$((SECONDS + 30))
    while running "$wm" && ((SECONDS < deadline)); do
        xprop -root _NET_WORKAREA 2>/dev/null | grep -q = && return 0
        sleep 0.05
    done
    end_child "$wm"
    return 1
}

# wait_until SECONDS COMMAND: true once COMMAND succeeds, false after SECONDS.
wait_until() {
    local deadline=$((SECONDS + $1))
    while ! bash -c "$2" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

# start_app [ARGS]: starts the program; APP_PID and APP_WINDOW are set once it is on screen.
start_app() {
    (cd "$WORK/app" && exec "$APP" "$@") >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    wait_until 20 "xdotool search --pid $APP_PID --onlyvisible --name pimmsg" \
        || fail "the window did not appear: $(cat "$WORK/app.log"; xdotool search --pid "$APP_PID" --name . |
                while read -r w; do xwininfo -id "$w" | grep -E 'xwininfo|Map State'; done)"
    APP_WINDOW=$(xdotool search --pid "$APP_PID" --onlyvisible --name pimmsg | head -n 1)
}

# stop_app SIGNAL: sends it and waits for the exit; STATUS is the exit status.
stop_app() {
    kill -s "$1" "$APP_PID"
    wait_exit
}

# wait_exit: waits for the program to end (at most 10 s); STATUS is its exit status.
wait_exit() {
    local deadline=$((SECONDS + 10))
    while running "$APP_PID" && ((SECONDS < deadline)); do sleep 0.02; done
    STATUS=0
    wait "$APP_PID" || STATUS=$?
}

# ini_value SECTION KEY: the value in the INI file (CR LF stripped).
ini_value() {
    tr -d '\r' <"$INI" | awk -v s="[$1]" -v k="$2" '
        /^\[/ { in_section = ($0 == s); next }
        in_section && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }'
}

# window_rect WINDOW: "X Y W H" of a window's client area on the screen.
window_rect() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# window_geometry: "X Y W H" of the program's main window.
window_geometry() { window_rect "$APP_WINDOW"; }

shot() { "$XSHOT" grab "$@"; }

# visible_windows: how many windows of the program are on the screen (the main window, menus,
# dialogs and message boxes all count).
visible_windows() { xdotool search --all --pid "$APP_PID" --onlyvisible 2>/dev/null | wc -l; }

# popup: right-click on the window's own surface (the strip right of the message frame) and
# wait for the menu to be on screen.
popup() {
    local before x y w h
    before=$(visible_windows)
    read -r x y w h < <(window_geometry)
    xdotool mousemove $((x + w - 12)) $((y + h / 2)) click 3
    wait_until 5 "[ \$(xdotool search --all --pid $APP_PID --onlyvisible | wc -l) -gt $before ]" \
        || fail "the popup menu did not open"
}

# menu_key KEY [WINDOWS]: opens the popup menu, chooses the item whose accelerator is KEY and
# waits until the program shows WINDOWS windows (by default as many as before the menu).
menu_key() {
    local expected=${2:-$(visible_windows)}
    popup
    xdotool key "$1"
    wait_until 5 "[ \$(xdotool search --all --pid $APP_PID --onlyvisible | wc -l) -eq $expected ]" \
        || fail "after the menu's key $1: $(visible_windows) windows, expected $expected"
}

# wait_ini SECTION KEY VALUE: waits until the INI file holds the value.
wait_ini() {
    wait_until 5 "[ \"\$(tr -d '\r' <'$INI' | awk -v s='[$1]' -v k='$2' '/^\[/ {in_s = (\$0 == s); next} in_s && index(\$0, k \"=\") == 1 {print substr(\$0, length(k) + 2); exit}')\" = '$3' ]" \
        || fail "$1/$2 is '$(ini_value "$1" "$2")', expected '$3'"
}

# wait_windows N: waits until the program shows exactly N windows.
wait_windows() {
    wait_until 5 "[ \$(xdotool search --all --pid $APP_PID --onlyvisible | wc -l) -eq $1 ]" \
        || fail "expected $1 windows, found $(visible_windows)"
}
