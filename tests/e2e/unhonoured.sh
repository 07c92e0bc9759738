#!/usr/bin/env bash
# Where the window manager does not do what the program asks: without one, or with one whose
# _NET_SUPPORTED lacks _NET_WM_STATE_ABOVE, stay-on-top stays as the user chose it and the
# program says once that the window cannot be kept above (on standard error, and from the menu
# also in a hint beside the window); a request to minimise that nobody honours leaves the window
# on the screen, and the ticker goes on painting it; the placement stores it as shown.
source "$(dirname "$0")/lib/x11.bash"
x11_start

notes() { grep -c 'cannot keep a window above others' "$APP_LOG" || true; }
paints() { grep -cE 'Drawing|Flushing|Shifting' "$APP_LOG" || true; }
# Qt's paints and flushes, and the moves the program draws straight onto the window.
export QT_LOGGING_RULES='qt.widgets.painting.info=true;pimmsg.painting.info=true'

# case: what the root window says it supports, FrmStyle at start, the note expected at start
cases=(
    "no window manager|-|1|1"
    "no _NET_WM_STATE_ABOVE|_NET_WM_STATE,_NET_WM_STATE_HIDDEN,_NET_WM_STATE_FULLSCREEN|0|0"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name supported style atStart <<<"$row"
    if [ "$supported" = - ]; then
        xprop -root -remove _NET_SUPPORTED 2>/dev/null || true
    else
        xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED "$supported"
    fi
    printf '[Pimmsg]\r\nFrmStyle=%s\r\nATRUN=0\r\n' "$style" >"$INI"
    start_app
    wait_ini Pimmsg DISPBTN 1
    [ "$(notes)" = "$atStart" ] || fail "$name: $(notes) notes at start, expected $atStart"
    if [ "$style" = 0 ]; then
        # Chosen from the menu: said there, beside the window, and on standard error.
        menu_key f 2
        wait_ini Pimmsg FrmStyle 1
        [ "$(notes)" = 1 ] || fail "$name: $(notes) notes after choosing stay-on-top"
        hint=$(other_window)
        xprop -id "$hint" _NET_WM_WINDOW_TYPE | grep -q TOOLTIP || fail "$name: no hint beside the window"
        wait_until 10 "[ \$(xdotool search --all --pid $APP_PID --onlyvisible --class '^pimmsg\$' | wc -l) -eq 1 ]" \
            || fail "$name: the hint stays"
    fi
    # Off and on again: the choice is written as made, and nothing more is said.
    menu_key f
    wait_ini Pimmsg FrmStyle 0
    menu_key f
    wait_ini Pimmsg FrmStyle 1
    [ "$(notes)" = 1 ] || fail "$name: $(notes) notes, expected one"
    stop_app TERM
    [ "$STATUS" = 0 ] || fail "$name: exit status $STATUS"
    [ "$(ini_value Pimmsg FrmStyle)" = 1 ] || fail "$name: FrmStyle is $(ini_value Pimmsg FrmStyle)"
    echo "$name: stay-on-top kept, said once"
done

# Minimised from the menu with nobody to honour it: the window stays mapped and not Iconic,
# and the text goes on moving on it.
xprop -root -remove _NET_SUPPORTED 2>/dev/null || true
printf '[Pimmsg]\r\nSCRMODE=0\r\nSCRINTTIM=20\r\nSCRINTDOT=2\r\nSCRLDELAY=0\r\nATRUN=1\r\n' >"$INI"
printf '%s\r\n' 'Hello, ticker 1234567890 Hello, ticker 1234567890' >"$WORK/app/messages.txt"
start_app "$WORK/app/messages.txt"
wait_running on "start"
menu_key n
xwininfo -id "$APP_WINDOW" | grep -q IsViewable || fail "the window left the screen"
! xprop -id "$APP_WINDOW" WM_STATE | grep -qi iconic || fail "the window is Iconic"
before=$(paints)
wait_until 5 "[ \$(grep -cE 'Drawing|Flushing|Shifting' '$APP_LOG') -gt $((before + 20)) ]" \
    || fail "the ticker stopped painting after an unhonoured minimise ($(paints) paints, $before before)"
stop_app TERM
[ "$STATUS" = 0 ] || fail "exit status $STATUS after the minimise"
# Stored as it was on the screen: normal, so the next start shows it.
[ "$(ini_value TFormPimMain PlaceShowCmd)" = 1 ] \
    || fail "stored show command $(ini_value TFormPimMain PlaceShowCmd) after an unhonoured minimise"
echo "unhonoured minimise: the ticker goes on painting, stored as shown"
