#!/usr/bin/env bash
# The interface in the locale's language: under LANG=en_US.UTF-8 the English one, with no locale
# set at all the Japanese one as designed. Each run checks the running title's suffix; the
# English run photographs the main window, the popup menu, the six pages of the settings dialog
# and the About box (reaching them by their English accelerators), the Japanese run the menu.
source "$(dirname "$0")/lib/x11.bash"
x11_start --wm
SHOTS=${PIMMSG_SHOTS:-$WORK/shots}
mkdir -p "$SHOTS"

# wait_title TITLE WHAT: waits until the main window's title is exactly TITLE.
wait_title() {
    local deadline=$((SECONDS + 5)) title
    while title=$(window_title "$APP_WINDOW") && [ "$title" != "$1" ]; do
        ((SECONDS < deadline)) || fail "$2: the title is '$title', expected '$1'"
        sleep 0.05
    done
}

# settled_shot OUT X Y W H: a picture of the rectangle once two taken 0.2 s apart are the same,
# so that what it shows has painted.
settled_shot() {
    local out=$1 tries
    shift
    shot "$out" "$@"
    for tries in $(seq 50); do
        sleep 0.2
        shot "$WORK/settle.png" "$@"
        [ "$("$XSHOT" diff "$out" "$WORK/settle.png")" != 0 ] || return 0
        mv "$WORK/settle.png" "$out"
    done
    fail "${out##*/}: the picture did not settle"
}

# window_shot OUT WINDOW: a settled picture of a window.
window_shot() {
    local x y w h
    read -r x y w h < <(window_rect "$2")
    settled_shot "$1" "$x" "$y" "$w" "$h"
}

# menu_shot OUT: opens the popup menu, photographs it and closes it again.
menu_shot() {
    popup
    window_shot "$1" "$(other_window)"
    xdotool key Escape
    wait_windows 1
}

# English. A line revealed in place, which then stands for the pause between lines: the picture
# of the main window is taken there, while the title says that the display runs.
export LANG=en_US.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES
printf 'Your messages here\n' >"$WORK/app/english.txt"
printf '[Pimmsg]\r\nSCRMODE=2\r\nSCRINTTIM=30\r\nSCRLDELAY=20\r\nATRUN=1\r\n' >"$INI"
start_app "$WORK/app/english.txt"
wait_title "pimmsg [Running]" "English, running"
window_shot "$SHOTS/en-main-window.png" "$APP_WINDOW"
wait_title "pimmsg [Running]" "English, in the pause"
menu_shot "$SHOTS/en-menu.png"

# The settings dialog by its English accelerator (S), each of its pages.
menu_key s 2
dialog=$(other_window)
for page in 1 2 3 4 5 6; do
    window_shot "$SHOTS/en-settings-page-$page.png" "$dialog"
    xdotool key ctrl+Tab
done
xdotool key Escape
wait_windows 1

# The About box (A), closed with Enter.
menu_key a 2
window_shot "$SHOTS/en-about.png" "$(other_window)"
xdotool key Return
wait_windows 1
stop_app TERM
[ "$STATUS" = 0 ] || fail "English: exit status $STATUS after SIGTERM"

# No locale at all: the Japanese interface, as designed.
unset LANG LANGUAGE LC_ALL LC_MESSAGES
rm -f "$INI"
start_app
wait_title "pimmsg [実行中]" "Japanese, running"
menu_shot "$SHOTS/ja-menu.png"
stop_app TERM
[ "$STATUS" = 0 ] || fail "Japanese: exit status $STATUS after SIGTERM"
echo "language: ok"
