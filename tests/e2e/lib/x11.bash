# Shared set-up of the tests of the real window: a private Xvfb (and a window manager where a
# test asks for one), a copy of the program in a folder of its own so that its INI file lands
# there, and a few waits. Source it; call x11_start [--wm] first; everything ends on exit.
#
# Windows are found by the program's process and window class, never by a title, which another
# locale may spell otherwise. A command that fails where no check catches it names itself, its
# line and its status before the test ends.
set -Eeuo pipefail
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: \`$BASH_COMMAND\` ended with status $?" >&2' ERR

PROGRAM=${1:?the program path}
XSHOT=${PIMMSG_XSHOT:?the xshot tool}
WORK=$(mktemp -d)
APP_LOG=$WORK/app.log # what the program writes; a failure shows its end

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

# fail MESSAGE: ends the test with MESSAGE, where it failed, and the end of the program's output.
fail() {
    echo "FAIL: ${BASH_SOURCE[1]##*/}:${BASH_LINENO[0]}: $*" >&2
    if [ -s "$APP_LOG" ]; then
        echo "the program's last output:" >&2
        tail -n 5 "$APP_LOG" | sed 's/^/    /' >&2
    fi
    trap - ERR
    exit 1
}

# make_lock_dir: LOCK_DIR is this user's folder for the lock, 0700; a lock in /tmp itself that
# another user created first would refuse us.
make_lock_dir() {
    LOCK_DIR=/tmp/pimmsg-tests-$(id -u)
    mkdir -p -m 700 "$LOCK_DIR" 2>/dev/null || true
    [ -d "$LOCK_DIR" ] && [ ! -L "$LOCK_DIR" ] && [ -O "$LOCK_DIR" ] \
        || fail "$LOCK_DIR is not a folder of this user's own"
    chmod 700 "$LOCK_DIR"
}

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
# the tests of one user start theirs one at a time, and a server nobody can reach is retried.
# A server that resets when its last client leaves turns away a client that comes in meanwhile,
# and the tests start the program again and again: hence -noreset.
start_xvfb() {
    local fifo="$WORK/displayfd" number lock
    rm -f "$fifo"
    mkfifo "$fifo"
    make_lock_dir
    exec {lock}>"$LOCK_DIR/xvfb.lock"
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

# program_windows PID: the program's windows on the screen, by its process and window class.
program_windows() {
    xdotool search --all --pid "$1" --onlyvisible --class '^pimmsg$' 2>/dev/null || true
}

# main_window PID: the program's main window on the screen, a normal window that is transient
# for no other (dialogs and message boxes are dialog windows, transient for it or the screen);
# nothing while there is none.
main_window() {
    local window properties
    for window in $(program_windows "$1"); do
        properties=$(xprop -id "$window" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR 2>/dev/null) || continue
        if [[ $properties == *_NET_WM_WINDOW_TYPE_NORMAL* \
            && $properties == *"WM_TRANSIENT_FOR:  not found"* ]]; then
            echo "$window"
            return
        fi
    done
}

# start_app [ARGS]: starts the program; APP_PID and APP_WINDOW are set once it is on screen.
start_app() {
    (cd "$WORK/app" && exec "$APP" "$@") >"$APP_LOG" 2>&1 &
    APP_PID=$!
    await_main_window
}

# await_main_window: waits until the main window of APP_PID is on screen; sets APP_WINDOW.
await_main_window() {
    APP_WINDOW=
    local deadline=$((SECONDS + 20))
    while [ -z "$APP_WINDOW" ]; do
        running "$APP_PID" || fail "the program ended before its window appeared"
        ((SECONDS < deadline)) || fail "waited 20 s for the main window of process $APP_PID; its \
windows: $(for w in $(xdotool search --all --pid "$APP_PID" 2>/dev/null); do
            xwininfo -id "$w" | awk '/xwininfo:|Map State/' | tr '\n' ' '
        done)"
        APP_WINDOW=$(main_window "$APP_PID")
        [ -n "$APP_WINDOW" ] || sleep 0.05
    done
}

# window_title WINDOW [PROPERTY]: the window's title (_NET_WM_NAME, or WM_NAME) as UTF-8,
# whatever the locale of the test.
window_title() {
    { LC_ALL=C.UTF-8 xprop -id "$1" -notype "${2:-_NET_WM_NAME}" 2>/dev/null || true; } \
        | sed -n 's/^[^=]* = "\(.*\)"$/\1/p'
}

# other_window: the one window of the program on the screen that is not its main window.
other_window() {
    local window
    for window in $(program_windows "$APP_PID"); do
        [ "$window" = "$APP_WINDOW" ] || { echo "$window"; return; }
    done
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
    ! running "$APP_PID" || fail "waited 10 s for the program (process $APP_PID) to end"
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
visible_windows() { program_windows "$APP_PID" | wc -l; }

# popup: right-click on the window's own surface (the strip right of the message frame) and
# wait for the menu to be on screen.
popup() {
    local before x y w h
    before=$(visible_windows)
    read -r x y w h < <(window_geometry)
    xdotool mousemove $((x + w - 12)) $((y + h / 2)) click 3
    wait_until 5 "[ \$(xdotool search --all --pid $APP_PID --onlyvisible --class '^pimmsg\$' | wc -l) -gt $before ]" \
        || fail "the popup menu did not open"
}

# menu_key KEY [WINDOWS]: opens the popup menu, chooses the item whose accelerator is KEY and
# waits until the program shows WINDOWS windows (by default as many as before the menu).
menu_key() {
    local expected=${2:-$(visible_windows)}
    popup
    xdotool key "$1"
    wait_until 5 "[ \$(xdotool search --all --pid $APP_PID --onlyvisible --class '^pimmsg\$' | wc -l) -eq $expected ]" \
        || fail "after the menu's key $1: $(visible_windows) windows, expected $expected"
}

# wait_ini SECTION KEY VALUE: waits until the INI file holds the value.
wait_ini() {
    wait_until 5 "[ \"\$(tr -d '\r' <'$INI' | awk -v s='[$1]' -v k='$2' '/^\[/ {in_s = (\$0 == s); next} in_s && index(\$0, k \"=\") == 1 {print substr(\$0, length(k) + 2); exit}')\" = '$3' ]" \
        || fail "$1/$2 is '$(ini_value "$1" "$2")', expected '$3'"
}

# wait_windows N: waits until the program shows exactly N windows.
wait_windows() {
    wait_until 5 "[ \$(xdotool search --all --pid $APP_PID --onlyvisible --class '^pimmsg\$' | wc -l) -eq $1 ]" \
        || fail "expected $1 windows, found $(visible_windows)"
}

# wait_running on|off WHAT: waits until the main window's title says that the display runs
# (it ends with " [実行中]") or that it does not; WHAT names the step in the message.
wait_running() {
    local deadline=$((SECONDS + 5)) title runs
    while :; do
        title=$(window_title "$APP_WINDOW")
        runs=off
        [[ $title != *" [実行中]" ]] || runs=on
        if [ -n "$title" ] && [ "$runs" = "$1" ]; then return 0; fi
        ((SECONDS < deadline)) || fail "$2: waited 5 s for the display to be $1; the title is '$title'"
        sleep 0.05
    done
}
