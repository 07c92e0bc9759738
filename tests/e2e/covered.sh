#!/usr/bin/env bash
# A window entirely covered by another, or minimised, paints nothing while its text goes on
# moving: the paint machinery's own log (and the program's of the moves it draws straight onto
# the window) stays silent meanwhile, and once uncovered or restored it paints again and its text
# moves.
source "$(dirname "$0")/lib/x11.bash"
x11_start --wm

line='Hello, ticker 1234567890 Hello, ticker 1234567890 Hello, ticker 1234567890'
printf '%s\r\n' "$line" >"$WORK/app/messages.txt"
printf '[Pimmsg]\r\nSCRMODE=0\r\nSCRINTTIM=20\r\nSCRINTDOT=2\r\nSCRLDELAY=0\r\nATRUN=1\r\n' >"$INI"
# Qt's paints and flushes, and the moves the program draws straight onto the window.
export QT_LOGGING_RULES='qt.widgets.painting.info=true;pimmsg.painting.info=true'
start_app "$WORK/app/messages.txt"
wait_until 5 "xdotool getwindowname $APP_WINDOW | grep -q '\[実行中\]'" || fail "does not start"
read -r x y _ _ < <(window_geometry)
# Paints into the backing store and flushes of it to the screen, as the paint machinery logs them.
paints() { grep -cE 'Drawing|Flushing|Shifting' "$APP_LOG" || true; }
wait_until 5 "[ \$(grep -cE 'Flushing|Shifting' '$APP_LOG') -gt 20 ]" || fail "no paint logged while shown"

# A window of another program over the whole screen, rectangular (not the eyes alone).
xeyes +shape -geometry 1280x800+0+0 &
cover=$!
wait_until 5 "xdotool search --onlyvisible --class xeyes" || fail "no cover"
cover_window=$(xdotool search --onlyvisible --class xeyes | head -n1)
xdotool windowmove "$cover_window" 0 0 windowsize "$cover_window" 1280 800
wait_until 5 "xwininfo -id $cover_window | grep -q 'Width: 1280'" || fail "the cover does not span the screen"
sleep 0.5
before=$(paints)
sleep 1.5
after=$(paints)
[ "$after" = "$before" ] || fail "painted while covered: $((after - before)) paints and flushes in 1.5 s"

end_child "$cover"
wait_until 5 "[ \$(grep -cE 'Drawing|Flushing|Shifting' '$APP_LOG') -gt $after ]" || fail "no paint once uncovered"
sleep 0.5
shot "$WORK/a.png" $((x + 5)) $((y + 34)) 200 10
sleep 0.3
shot "$WORK/b.png" $((x + 5)) $((y + 34)) 200 10
(($("$XSHOT" diff "$WORK/a.png" "$WORK/b.png") > 0)) || fail "the text stands still once uncovered"

# Restored by mapping it again, as a taskbar does.
xdotool windowminimize "$APP_WINDOW"
wait_until 5 "xprop -id $APP_WINDOW WM_STATE | grep -qi iconic" || fail "not minimised"
sleep 0.5
before=$(paints)
sleep 1.5
after=$(paints)
[ "$after" = "$before" ] || fail "painted while minimised: $((after - before)) paints and flushes in 1.5 s"
xdotool windowmap "$APP_WINDOW"
wait_until 5 "[ \$(grep -cE 'Drawing|Flushing|Shifting' '$APP_LOG') -gt $after ]" || fail "no paint once restored"

stop_app TERM
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "nothing painted while covered or minimised, painting again once seen"
