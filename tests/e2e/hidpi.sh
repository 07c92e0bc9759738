#!/usr/bin/env bash
# The real window at 1x and at 2x (QT_SCALE_FACTOR=2, and a screen of 192 pixels per inch):
# the same design, twice as many pixels each way, and the text and its shadow drawn at the
# finer resolution, not a 1x picture scaled up. The pictures go to the README.
source "$(dirname "$0")/lib/x11.bash"
x11_start

# Mode 2 reveals a short line in place, then the long pause holds it still for the pictures; a
# blue sunken shadow shows where the copy lies.
printf 'Sharp \x91\x4e\x96\xbe Ag&x 1234\r\n' >"$WORK/app/messages.txt"
settings='[Pimmsg]\r\nSCRMODE=2\r\nSCRINTTIM=10\r\nSCRINTDOT=4\r\nSCRLDELAY=60\r\nATRUN=1\r\n3Dlb.Shd=1\r\n3Dlb.ShdDn=1\r\n3Dlb.ShdCol=16744448\r\n'
# The window's outer rectangle in logical pixels, so that the 2x window fits the screen too.
placement='[TFormPimMain]\r\nPlaceFlags=0\r\nPlaceShowCmd=1\r\nPlaceNormalPos.Left=20\r\nPlaceNormalPos.Top=20\r\n'

# shoot SCALE OUT: starts the program at that scale factor and photographs its window once the
# line stands; W and H are the window's size on the screen.
shoot() {
    printf "$settings" >"$INI"
    if [ -n "$placement_rect" ]; then printf "$placement$placement_rect" >>"$INI"; fi
    QT_SCALE_FACTOR=$1 start_app "$WORK/app/messages.txt"
    sleep 1.5
    read -r X Y W H < <(window_geometry)
    # The screenshot tool is a Qt program too: it must count in the screen's own pixels.
    QT_ENABLE_HIGHDPI_SCALING=0 shot "$2" "$X" "$Y" "$W" "$H"
    stop_app TERM; [ "$STATUS" = 0 ] || fail "scale $1: bad exit status"
}

placement_rect=""
shoot 1 "$WORK/1x.png"
w1=$W h1=$H
# The stored size, placed at the screen's top-left corner for both pictures.
right=$(($(ini_value TFormPimMain PlaceNormalPos.Right) - $(ini_value TFormPimMain PlaceNormalPos.Left) + 20))
bottom=$(($(ini_value TFormPimMain PlaceNormalPos.Bottom) - $(ini_value TFormPimMain PlaceNormalPos.Top) + 20))
placement_rect="PlaceNormalPos.Right=$right\r\nPlaceNormalPos.Bottom=$bottom\r\n"
shoot 1 "$WORK/1x.png"
((W == w1 && H == h1)) || fail "1x: the window is ${W}x$H after placing, ${w1}x$h1 before"
shoot 2 "$WORK/2x.png"
((W == 2 * w1 && H == 2 * h1)) || fail "2x: the window is ${W}x$H, expected $((2 * w1))x$((2 * h1))"

# A screen of 192 pixels per inch (Xft.dpi, as desktops set it) gives the same window.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192
"
shoot 1 "$WORK/192dpi.png"
((W == 2 * w1 && H == 2 * h1)) || fail "192 dpi: the window is ${W}x$H, expected $((2 * w1))x$((2 * h1))"
dpi_diff=$("$XSHOT" diff "$WORK/2x.png" "$WORK/192dpi.png")
((dpi_diff == 0)) || fail "at 192 dpi the window differs from the 2x one in $dpi_diff pixels"

# Same picture, finer: the 2x shot is not the 1x one with every pixel doubled (the text's edges
# differ), yet most of it (frames, buttons, background) is exactly that.
"$XSHOT" upscale "$WORK/1x.png" "$WORK/1x-doubled.png" 2
finer=$("$XSHOT" diff "$WORK/1x-doubled.png" "$WORK/2x.png")
total=$((W * H))
((finer > 300)) || fail "the 2x window looks like the 1x one scaled up ($finer pixels differ)"
((finer < total / 4)) || fail "the 2x window is not the 1x design ($finer of $total pixels differ)"
echo "1x ${w1}x$h1, 2x ${W}x$H: $finer of $total pixels finer than a doubled 1x picture"

if [ -n "${PIMMSG_SHOTS:-}" ]; then
    mkdir -p "$PIMMSG_SHOTS"
    cp "$WORK/1x.png" "$PIMMSG_SHOTS/scale-1x.png"
    cp "$WORK/2x.png" "$PIMMSG_SHOTS/scale-2x.png"
fi
