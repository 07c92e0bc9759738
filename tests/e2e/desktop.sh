#!/usr/bin/env bash
# The program driven as a person would, with a window manager: the popup menu by right click
# and keyboard, the buttons, dragging and resizing, the dialogs, and the end by the menu and by
# Alt+F4. What the program wrote is read from its INI file afterwards.
source "$(dirname "$0")/lib/x11.bash"
x11_start --wm

start_app
wait_ini Pimmsg FrmStyle 0
wait_ini Pimmsg DISPBTN 1
wait_windows 1

# Stay on top and the button bar, toggled from the menu (F, B) and back.
menu_key f
wait_ini Pimmsg FrmStyle 1
menu_key f
wait_ini Pimmsg FrmStyle 0
menu_key b
wait_ini Pimmsg DISPBTN 0
menu_key b
wait_ini Pimmsg DISPBTN 1

# Every mode while running (1..5 fixed modes, 6 random), each written at once.
for key in 1 2 3 4 5; do
    menu_key "$key"
    wait_ini Pimmsg SCRMODE $((key - 1))
    wait_ini Pimmsg SCRRDM 0
    wait_running on "mode $key: after the change"
done
menu_key 6
wait_ini Pimmsg SCRRDM 1
menu_key 2
wait_ini Pimmsg SCRRDM 0

# Start/Stop from the menu (T) and from the button.
menu_key t
wait_running off "menu Stop"
read -r x y w h < <(window_geometry)
xdotool mousemove $((x + 50)) $((y + 14)) click 1
wait_running on "button Start"
xdotool mousemove $((x + 50)) $((y + 14)) click 1
wait_running off "button Stop"

# The settings dialog (O) opens and closes with Esc, writing its values.
menu_key o 2
if [ -n "${PIMMSG_SHOTS:-}" ]; then
    mkdir -p "$PIMMSG_SHOTS"
    dialog=$(other_window)
    for page in 1 2 3 4 5; do
        sleep 0.3 # the page paints after the switch
        read -r dx dy dw dh < <(window_rect "$dialog")
        shot "$PIMMSG_SHOTS/settings-page-$page.png" "$dx" "$dy" "$dw" "$dh"
        xdotool key ctrl+Tab
    done
fi
xdotool key Escape
wait_windows 1
wait_ini Pimmsg SCRINTTIM 150

# The About box (A) closes with Enter.
menu_key a 2
if [ -n "${PIMMSG_SHOTS:-}" ]; then
    sleep 0.3
    about=$(other_window)
    read -r dx dy dw dh < <(window_rect "$about")
    shot "$PIMMSG_SHOTS/about.png" "$dx" "$dy" "$dw" "$dh"
fi
xdotool key Return
wait_windows 1

# The double-click hint appears on the window's own surface and closes with Enter.
read -r x y w h < <(window_geometry)
xdotool mousemove $((x + w - 12)) $((y + h / 2)) click --repeat 2 --delay 80 1
wait_windows 2
xdotool key Return
wait_windows 1

# A press and drag on the free surface moves the window.
read -r x y w h < <(window_geometry)
xdotool mousemove $((x + w - 12)) $((y + h / 2)) mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove --sync $((x + w - 12 + step * 10)) $((y + h / 2 + step * 5))
done
xdotool mouseup 1
wait_until 5 "[ \$(xwininfo -id $APP_WINDOW | awk '/Absolute upper-left X/ {print \$NF}') -ge $((x + 40)) ]" \
    || fail "dragging did not move the window"

# Dragging the right edge resizes it.
read -r x y w h < <(window_geometry)
xdotool mousemove $((x + w - 1)) $((y + h / 2)) mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove --sync $((x + w - 1 + step * 8)) $((y + h / 2))
done
xdotool mouseup 1
wait_until 5 "[ \$(xwininfo -id $APP_WINDOW | awk '/^ *Width:/ {print \$NF}') -ge $((w + 30)) ]" \
    || fail "dragging the edge did not resize the window"

# The end by the menu (C) writes the placement.
menu_key c 0
wait_exit
status=$STATUS
[ "$status" = 0 ] || fail "exit status $status after the menu's exit"
[ -n "$(ini_value TFormPimMain PlaceNormalPos.Left)" ] || fail "no placement after the menu's exit"

# And by Alt+F4.
start_app
xdotool windowactivate --sync "$APP_WINDOW" key alt+F4
wait_exit
status=$STATUS
[ "$status" = 0 ] || fail "exit status $status after Alt+F4"
echo "desktop: ok"
