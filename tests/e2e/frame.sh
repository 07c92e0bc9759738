#!/usr/bin/env bash
# With a window manager: the sizing frame that the window draws around its client area. A
# stored placement gives the window its outer rectangle with the designed client inside it; a
# press and drag on a margin of the client moves the window, one on the frame resizes it.
source "$(dirname "$0")/lib/x11.bash"
x11_start --wm

# The window's own colour red (CLBKP is 0x00BBGGRR); the record of a window of the designed
# client size, 329 x 90, inside a frame of 4 pixels, at 100,100.
RED=ff0000
printf '[Pimmsg]\r\nATRUN=0\r\nCLBKP=255\r\n[TFormPimMain]\r\nPlaceNormalPos.Left=100\r\nPlaceNormalPos.Top=100\r\nPlaceNormalPos.Right=437\r\nPlaceNormalPos.Bottom=198\r\n' >"$INI"
start_app
wait_until 5 "[ \"\$(xdotool getwindowgeometry --shell $APP_WINDOW | grep -E '^(WIDTH|HEIGHT)=' | tr '\n' ' ')\" = 'WIDTH=337 HEIGHT=98 ' ]" \
    || fail "the stored outer rectangle 337 x 98 was not applied: $(window_geometry)"

# ink X Y W H: how many pixels of that rectangle of the window (window coordinates) are not red.
ink() {
    "$XSHOT" ink "$WORK/window.png" "$@" "$RED"
}

# The layout of a 329 x 90 client, in window coordinates (client + 4): the strip right of the
# message frame (client x 301..328, y 32..86) is the window's own surface, the frame's right
# bevel is client column 300; the sizing frame is red inside its two edge lines.
layout_seen() {
    read -r x y w h < <(window_geometry)
    shot "$WORK/window.png" "$x" "$y" "$w" "$h" || return 1
    [ "$(ink 305 36 28 55)" = 0 ] && [ "$(ink 304 40 1 41)" = 41 ] \
        && [ "$(ink 4 40 3 41)" = 0 ] && [ "$(ink 7 40 1 41)" = 41 ] \
        && [ "$(ink 2 10 2 78)" = 0 ] && [ "$(ink 333 10 2 78)" = 0 ] \
        && [ "$(ink 0 10 2 78)" = 156 ] && [ "$(ink 335 10 2 78)" = 156 ] \
        && [ "$(ink 10 2 317 2)" = 0 ] && [ "$(ink 10 94 317 2)" = 0 ]
}
seen=false
for attempt in $(seq 50); do
    if layout_seen; then seen=true; break; fi
    sleep 0.1
done
$seen || fail "no 329 x 90 client inside a 4-pixel frame; see $WORK/window.png (KEEP_WORK=1 keeps it)"
if [ -n "${PIMMSG_SHOTS:-}" ]; then
    mkdir -p "$PIMMSG_SHOTS"
    cp "$WORK/window.png" "$PIMMSG_SHOTS/sizing-frame.png"
fi

# drag X Y DX DY: presses the left button at a point of the window and moves it in ten steps.
drag() {
    local wx wy ww wh step
    read -r wx wy ww wh < <(window_geometry)
    xdotool mousemove --sync $((wx + $1)) $((wy + $2)) mousedown 1
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove --sync $((wx + $1 + step * $3 / 10)) $((wy + $2 + step * $4 / 10))
    done
    xdotool mouseup 1
}

# window_at X Y: true once the window's top left corner is at X,Y on the screen.
window_at() {
    wait_until 5 "[ \"\$(xwininfo -id $APP_WINDOW | awk '/Absolute upper-left X/ {x=\$NF} /Absolute upper-left Y/ {y=\$NF} END {print x, y}')\" = '$1 $2' ]"
}

# The client's left margin, the pixel next to the frame, moves the window by exactly the drag
# (it stays under the pointer from the press on) and keeps its size.
read -r x0 y0 w0 h0 < <(window_geometry)
drag 4 60 40 30
window_at $((x0 + 40)) $((y0 + 30)) \
    || fail "dragging the left margin by 40,30 did not move the window by as much: $(window_geometry), was $x0 $y0"
read -r x1 y1 w1 h1 < <(window_geometry)
[ "$w1 $h1" = "$w0 $h0" ] || fail "dragging the left margin changed the size: $w1 x $h1"

# The bottom margin of the client (its last row) moves it too.
drag 150 93 -20 -20
window_at $((x1 - 20)) $((y1 - 20)) \
    || fail "dragging the bottom margin by -20,-20 did not move the window by as much: $(window_geometry), was $x1 $y1"
read -r x1 y1 w1 h1 < <(window_geometry)
[ "$w1 $h1" = "$w0 $h0" ] || fail "dragging the bottom margin changed the size: $w1 x $h1"

# The frame's right side resizes the window; its left edge stays.
drag $((w1 - 2)) 50 60 0
wait_until 5 "[ \$(xwininfo -id $APP_WINDOW | awk '/^ *Width:/ {print \$NF}') -ge $((w1 + 40)) ]" \
    || fail "dragging the frame's right side did not resize the window: $(window_geometry)"
read -r x2 y2 w2 h2 < <(window_geometry)
((x2 - x1 <= 1 && x1 - x2 <= 1)) || fail "the left edge moved while resizing: $x2, was $x1"

# And its bottom side the height.
drag 150 $((h2 - 1)) 0 30
wait_until 5 "[ \$(xwininfo -id $APP_WINDOW | awk '/^ *Height:/ {print \$NF}') -ge $((h2 + 20)) ]" \
    || fail "dragging the frame's bottom side did not resize the window: $(window_geometry)"
read -r x3 y3 w3 h3 < <(window_geometry)

# The record keeps the outer rectangle.
stop_app TERM
[ "$STATUS" = 0 ] || fail "exit status $STATUS after SIGTERM"
left=$(ini_value TFormPimMain PlaceNormalPos.Left)
right=$(ini_value TFormPimMain PlaceNormalPos.Right)
top=$(ini_value TFormPimMain PlaceNormalPos.Top)
bottom=$(ini_value TFormPimMain PlaceNormalPos.Bottom)
[ "$((right - left)) $((bottom - top))" = "$w3 $h3" ] \
    || fail "stored $left,$top - $right,$bottom for a window of $w3 x $h3"
echo "frame: ok (moved to $x1,$y1; resized to ${w3}x$h3)"
