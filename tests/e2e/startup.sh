#!/usr/bin/env bash
# The first start without an INI file, a start with out-of-range flags, and the end by SIGTERM,
# all in the C locale of a minimal system (no LANG), where the titles must still be right.
source "$(dirname "$0")/lib/x11.bash"
unset LANG LANGUAGE LC_ALL LC_CTYPE LC_MESSAGES
x11_start

# First start: the program creates its INI file with FrmStyle=0, then DISPBTN=1.
start_app
wait_until 5 "test -f '$INI'" || fail "no INI file after start-up"
keys=$(tr -d '\r' <"$INI" | grep -E '^(FrmStyle|DISPBTN)=' | tr '\n' ' ')
[ "$(tr -d '\r' <"$INI" | head -n 1)" = "[Pimmsg]" ] || fail "the INI file does not open with [Pimmsg]"
[ "$keys" = "FrmStyle=0 DISPBTN=1 " ] || fail "unexpected start-up keys: $keys"

# The running title in both properties that window managers read, UTF-8 and the locale's own.
wait_running on "the display by itself"
for property in _NET_WM_NAME WM_NAME; do
    title=$(window_title "$APP_WINDOW" "$property")
    [ "$title" = "pimmsg [実行中]" ] || fail "$property is '$title', expected 'pimmsg [実行中]'"
done

if [ -n "${PIMMSG_SHOTS:-}" ]; then
    mkdir -p "$PIMMSG_SHOTS"
    sleep 1.5 # let the first line build up a little for the picture
    read -r x y w h < <(window_geometry)
    shot "$PIMMSG_SHOTS/main-window.png" "$x" "$y" "$w" "$h"
fi

# SIGTERM closes the window the ordinary way: status 0, placement written. How fast is the
# start-up benchmark's business; a load-bound machine must not fail this test.
stop_app TERM
[ "$STATUS" = 0 ] || fail "exit status $STATUS after SIGTERM"
[ -n "$(ini_value TFormPimMain PlaceNormalPos.Left)" ] || fail "no placement written on SIGTERM"

# Out-of-range flags are taken as off and written back as 0.
printf '[Pimmsg]\r\nFrmStyle=5\r\nDISPBTN=7\r\n' >"$INI"
start_app
wait_until 5 "[ \"\$(tr -d '\r' <'$INI' | grep -c -E '^(FrmStyle|DISPBTN)=0$')\" = 2 ]" \
    || fail "FrmStyle/DISPBTN not rewritten as 0: $(tr -d '\r' <"$INI")"
stop_app INT
status=$STATUS
[ "$status" = 0 ] || fail "exit status $status after SIGINT"
echo "startup: ok"
