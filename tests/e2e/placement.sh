#!/usr/bin/env bash
# With a window manager: the window is moved and resized, ended with SIGTERM, started again and
# found at the same place and size.
source "$(dirname "$0")/lib/x11.bash"
x11_start --wm

printf '[Pimmsg]\r\nATRUN=0\r\n' >"$INI"
start_app
xdotool windowmove --sync "$APP_WINDOW" 200 150
xdotool windowsize --sync "$APP_WINDOW" 480 70
wait_until 5 "[ \"\$(xdotool getwindowgeometry --shell $APP_WINDOW | grep -E '^(WIDTH|HEIGHT)=' | tr '\n' ' ')\" = 'WIDTH=480 HEIGHT=70 ' ]" \
    || fail "the window manager did not resize the window"
read -r x1 y1 w1 h1 < <(window_geometry)
stop_app TERM; [ "$STATUS" = 0 ] || fail "bad exit status after SIGTERM"
[ -n "$(ini_value TFormPimMain PlaceNormalPos.Right)" ] || fail "no placement written"

start_app
wait_until 5 "[ \"\$(xdotool getwindowgeometry --shell $APP_WINDOW | grep -E '^(WIDTH|HEIGHT)=' | tr '\n' ' ')\" = 'WIDTH=$w1 HEIGHT=$h1 ' ]" \
    || fail "size after restart: $(window_geometry), expected $w1 x $h1"
read -r x2 y2 w2 h2 < <(window_geometry)
# The window manager may shift a borderless window by its frame; allow a few pixels.
((x2 - x1 <= 4 && x1 - x2 <= 4 && y2 - y1 <= 4 && y1 - y2 <= 4)) \
    || fail "position after restart: $x2,$y2; expected $x1,$y1"
stop_app TERM; [ "$STATUS" = 0 ] || fail "bad exit status after the second SIGTERM"
echo "placement: ok ($x1,$y1 ${w1}x$h1 -> $x2,$y2 ${w2}x$h2)"
