#!/usr/bin/env bash
# Each display mode, run by the real program for a moment: the message panel's picture changes
# from one screenshot to the next (the text moves) and holds text. The pictures go to the README.
source "$(dirname "$0")/lib/x11.bash"
x11_start

printf 'Hello, ticker 1234567890\r\n\x82\xb1\x82\xea\x82\xcd\x83\x65\x83\x58\x83\x67\r\n' >"$WORK/app/messages.txt"

for mode in 0 1 2 3 4; do
    printf '[Pimmsg]\r\nSCRMODE=%s\r\nSCRINTTIM=100\r\nSCRINTDOT=4\r\nSCRLDELAY=0\r\nATRUN=1\r\n' "$mode" >"$INI"
    start_app "$WORK/app/messages.txt"
    read -r x y w h < <(window_geometry)
    # The message panel: the frame at (3, 32) of the client area, 2 pixels of bevel inside it.
    px=$((x + 5)) py=$((y + 34)) pw=$((w - 3 - 25 - 3 - 4 - 2)) ph=$((h - 29 - 6 - 4 - 2))
    sleep 1.2
    shot "$WORK/a.png" "$px" "$py" "$pw" "$ph"
    sleep 0.7
    shot "$WORK/b.png" "$px" "$py" "$pw" "$ph"
    changed=$("$XSHOT" diff "$WORK/a.png" "$WORK/b.png")
    ((changed > 20)) || fail "mode $mode: the text did not move ($changed pixels changed)"
    # A tick's few changed columns go through the connection: a segment shared with the X
    # server would cost a round trip at every tick.
    ! grep -qE 'memfd:xorg|SYSV' "/proc/$APP_PID/maps" || fail "mode $mode: draws through shared memory"
    if [ -n "${PIMMSG_SHOTS:-}" ]; then
        mkdir -p "$PIMMSG_SHOTS"
        shot "$PIMMSG_SHOTS/mode-$mode.png" "$x" "$y" "$w" "$h"
    fi
    stop_app TERM; [ "$STATUS" = 0 ] || fail "mode $mode: bad exit status"
    echo "mode $mode: $changed pixels changed"
done
