# Shared set-up of the tests of the program run natively on Wayland: the helpers of x11.bash,
# and a headless weston of the test's own, with a runtime folder of its own (0700, as the
# compositor wants it). Source it; call wayland_start SHELL first; everything ends on exit.
source "$(dirname "${BASH_SOURCE[0]}")/x11.bash"

# wayland_start SHELL: weston with SHELL (desktop-shell.so, kiosk-shell.so) on its headless
# output, ready once this returns; WAYLAND_DISPLAY and XDG_RUNTIME_DIR are exported, DISPLAY and
# the Qt platform unset, and the program copied beside its INI file (APP, INI).
wayland_start() {
    unset DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE
    export XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    export WAYLAND_DISPLAY=wayland-pimmsg
    weston --backend=headless-backend.so --shell="$1" --socket="$WAYLAND_DISPLAY" \
        --idle-time=0 >"$WORK/weston.log" 2>&1 &
    WESTON_PID=$!
    wait_until 20 "[ -S '$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY' ]" \
        || fail "weston did not start: $(tail -n 3 "$WORK/weston.log")"
    mkdir -p "$WORK/app"
    cp "$PROGRAM" "$WORK/app/pimmsg"
    APP="$WORK/app/pimmsg"
    INI="$WORK/app/pimmsg.INI"
}

# wayland_stop: ends the compositor of wayland_start.
wayland_stop() {
    end_child "$WESTON_PID"
    rm -f "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY.lock"
}

# run_until_painted [ARGS]: runs the program until its window has painted once, after which it
# closes the window as the menu's exit does; STATUS is its exit status, its output in APP_LOG.
run_until_painted() {
    STATUS=0
    (cd "$WORK/app" && PIMMSG_EXIT_AFTER_PAINT=1 timeout 30 "$APP" "$@") >"$APP_LOG" 2>&1 \
        || STATUS=$?
}

# placement_section: the INI file's section of the window placement, as bytes.
placement_section() {
    awk '/^\[/ { in_section = ($0 ~ /^\[TFormPimMain\]/) } in_section' "$INI" | od -An -c
}
