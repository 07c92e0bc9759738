#!/usr/bin/env bash
# The real pointer on the real window, HOVERSTOP 1: resting on the message panel holds the text
# still while the display goes on reading as running; leaving lets it move again; the popup
# menu opened over the held panel keeps it held, and so does closing the menu there.
source "$(dirname "$0")/lib/x11.bash"
x11_start --wm

line='Hello, ticker 1234567890 Hello, ticker 1234567890 Hello, ticker 1234567890'
printf '%s\r\n' "$line" >"$WORK/app/messages.txt"
printf '[Pimmsg]\r\nSCRMODE=0\r\nSCRINTTIM=20\r\nSCRINTDOT=2\r\nSCRLDELAY=0\r\nATRUN=1\r\nHOVERSTOP=1\r\n' >"$INI"
xdotool mousemove 1200 780
start_app "$WORK/app/messages.txt"
wait_until 5 "xdotool getwindowname $APP_WINDOW | grep -q '\[実行中\]'" || fail "does not start"
read -r x y w h < <(window_geometry)
# The left end of the message panel, which the long line keeps passing, up to the pointer
# that rests on it: a menu opened at the pointer lies to its right. The strip is wider than
# the gap between two words.
px=$((x + 5)) py=$((y + 34)) ph=$((h - 29 - 6 - 4 - 2))
strip() { shot "$1" "$px" "$py" 35 "$ph"; }

# changed: how many pixels of the strip change within half a second.
changed() {
    strip "$WORK/a.png"
    sleep 0.5
    strip "$WORK/b.png"
    "$XSHOT" diff "$WORK/a.png" "$WORK/b.png"
}
# Moving text changes the strip soon, but how soon depends on what a loaded machine gives the
# program and the X server, and the strip stays empty while the line comes round again from
# the right edge: it is waited for, up to ten seconds.
expect_moving() {
    local deadline=$((SECONDS + 10))
    strip "$WORK/a.png"
    while :; do
        strip "$WORK/b.png"
        (($("$XSHOT" diff "$WORK/a.png" "$WORK/b.png") > 0)) && return 0
        ((SECONDS < deadline)) || fail "$1: the text stands still"
        sleep 0.1
    done
}
# Held text stands still for half a second once the program has seen the pointer arrive,
# which is waited for in the same way, up to five seconds.
expect_held() {
    local n deadline=$((SECONDS + 5))
    while n=$(changed); ((n > 0)); do
        ((SECONDS < deadline)) || fail "$1: the text moved ($n pixels)"
    done
    xdotool getwindowname "$APP_WINDOW" | grep -q '\[実行中\]' || fail "$1: the title lost [実行中]"
}

expect_moving "pointer elsewhere"
xdotool mousemove $((px + 40)) $((py + ph / 2))
expect_held "pointer on the panel"
xdotool mousemove 1200 780
expect_moving "pointer gone again"

xdotool mousemove $((px + 40)) $((py + ph / 2))
expect_held "pointer back on the panel"
xdotool click 3
wait_windows 2
expect_held "menu open over the panel"
xdotool key Escape
wait_windows 1
expect_held "menu closed over the panel"
xdotool mousemove 1200 780
expect_moving "pointer gone after the menu"

stop_app TERM
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "held and moving as the pointer came and went"
