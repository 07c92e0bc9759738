#!/usr/bin/env bash
# The start-up error box (a message file that cannot be read) and every way of ending the
# program while it is up: the three signals, Alt+F4 and the menu's exit once the box is closed,
# and the end of the session (the session manager's shutdown, and the X server going away). Each ends with status 0 and the window's
# placement in the INI file. Windows are found by the program's process, not by their titles.
source "$(dirname "$0")/lib/x11.bash"
x11_start --wm

# Reading fails with EIO here, for root too.
UNREADABLE=/proc/self/mem

PLACEMENT_KEYS="PlaceFlags PlaceShowCmd PlaceMinPos.X PlaceMinPos.Y PlaceMaxPos.X PlaceMaxPos.Y
    PlaceNormalPos.Left PlaceNormalPos.Top PlaceNormalPos.Right PlaceNormalPos.Bottom"

# start_with_error_box [ARGUMENT [SETTINGS]]: starts the program on the unreadable file (or
# ARGUMENT, with SETTINGS added to the INI file) and waits until the main window and the error
# box are on the screen; BOX is the box, MAIN the main window.
start_with_error_box() {
    printf '[Pimmsg]\r\nATRUN=0\r\n%b' "${2:-}" >"$INI"
    (cd "$WORK/app" && exec "$APP" ${1-"$UNREADABLE"}) >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    wait_until 20 "[ \$(xdotool search --all --pid $APP_PID --onlyvisible 2>/dev/null | wc -l) -eq 2 ]" \
        || fail "waiting for the main window and the error box: $(visible_windows) windows; $(cat "$WORK/app.log")"
    # The box is the one that is transient for another window of the program.
    BOX="" MAIN=""
    local w
    for w in $(xdotool search --all --pid "$APP_PID" --onlyvisible); do
        if xprop -id "$w" WM_TRANSIENT_FOR | grep -q 'window id'; then BOX=$w; else MAIN=$w; fi
    done
    [ -n "$BOX" ] && [ -n "$MAIN" ] || fail "cannot tell the error box from the main window"
    APP_WINDOW=$MAIN
    # The main window was on the screen before the box came.
    xprop -id "$MAIN" WM_STATE | grep -q 'Normal' || fail "the main window is not mapped"
}

# ended_ordinarily HOW: status 0, the ten placement keys written, nothing left running.
ended_ordinarily() {
    [ "$STATUS" = 0 ] || fail "$1: exit status $STATUS; $(cat "$WORK/app.log")"
    local key
    for key in $PLACEMENT_KEYS; do
        [ -n "$(ini_value TFormPimMain "$key")" ] || fail "$1: no $key in the INI file: $(tr -d '\r' <"$INI")"
    done
    ! running "$APP_PID" || fail "$1: still running"
}

for signal in TERM INT HUP; do
    start_with_error_box
    stop_app "$signal"
    ended_ordinarily "SIG$signal while the box is up"
done

# alt_f4 WINDOW WHAT: Alt+F4 once WINDOW holds the keyboard focus. The window manager closes
# the window that has the focus, which follows its own active window a moment later: a key
# pressed before then would close another window or none.
alt_f4() {
    xdotool windowactivate --sync "$1"
    wait_until 5 "[ \"\$(xdotool getwindowfocus)\" = '$1' ]" \
        || fail "$2: window $1 did not get the focus; window $(xdotool getwindowfocus) has it"
    xdotool key alt+F4
}

# Alt+F4 closes the box it is aimed at; the program goes on, and Alt+F4 on the main window
# then ends it.
start_with_error_box
alt_f4 "$BOX" "the box"
wait_until 5 "[ \$(xdotool search --all --pid $APP_PID --onlyvisible --class '^pimmsg\$' | wc -l) -eq 1 ]" \
    || fail "Alt+F4 on the box: $(visible_windows) windows after 5 s; the focus is on $(xdotool getwindowfocus) (box $BOX, main $MAIN)"
running "$APP_PID" || fail "Alt+F4 on the box ended the program"
alt_f4 "$MAIN" "the main window"
wait_exit
ended_ordinarily "Alt+F4"

# The box closes with Enter; the menu's exit (C) ends the program.
start_with_error_box
xdotool windowactivate --sync "$BOX" key Return
wait_windows 1
menu_key c 0
wait_exit
ended_ordinarily "the menu's exit"

# The end of the session as a logout does it: the session manager asks the program to save
# itself for a shutdown while the box is up.
if [ -n "${PIMMSG_XSMP:-}" ]; then
    mkfifo "$WORK/sm.in"
    "$PIMMSG_XSMP" <"$WORK/sm.in" >"$WORK/sm.out" 2>&1 &
    SM_PID=$!
    exec {sm_in}>"$WORK/sm.in"
    wait_until 5 "[ -s '$WORK/sm.out' ]" || fail "the session manager did not start: $(cat "$WORK/sm.out")"
    SESSION_MANAGER=$(head -n 1 "$WORK/sm.out")
    export SESSION_MANAGER
    start_with_error_box
    unset SESSION_MANAGER
    wait_until 5 "grep -q registered '$WORK/sm.out'" \
        || fail "the program did not join the session: $(cat "$WORK/sm.out")"
    echo shutdown >&"$sm_in"
    wait_exit
    ended_ordinarily "the session manager's shutdown"
    # With its client gone or its input closed, the session manager ends by itself.
    exec {sm_in}>&-
    wait_until 5 "! kill -0 $SM_PID" || fail "the session manager did not end"
    end_child "$SM_PID"
else
    echo "errorbox: the session manager's shutdown skipped: no session manager tool (libSM)"
fi

# Files refused before anything is read from them: a FIFO named on the command line, and one
# named as the start-up file, whose box comes while the dialog is created, before the window.
mkfifo "$WORK/app/fifo.txt"
start_with_error_box "$WORK/app/fifo.txt"
stop_app TERM
ended_ordinarily "SIGTERM while a FIFO's box is up"
start_with_error_box "" "MSGTXFL=$WORK/app/fifo.txt\r\n"
stop_app TERM
ended_ordinarily "SIGTERM while the start-up file's box is up"

# The end of the session without a session manager: the X server goes away while the box is up.
start_with_error_box
kill "$XVFB_PID"
wait_exit
ended_ordinarily "the end of the X session"
echo "errorbox: ok"
