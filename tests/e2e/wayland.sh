#!/usr/bin/env bash
# The program run natively on Wayland, under a headless weston: the stored placement survives a
# run untouched, also where the compositor imposes a size and state of its own (the kiosk shell
# makes every window full screen); the program says in one line that it runs natively and what
# the window lacks there, naming the X display that did not answer where one was set; and
# without Qt's Wayland plugin it ends with the one-line message and status 1 that a missing
# display gives, as it does where no compositor listens.
source "$(dirname "$0")/lib/wayland.bash"

note='running natively on Wayland, where a window can neither be placed where it was nor kept above others'
# A placement as another window system wrote it; the position in hexadecimal, as a user may.
placement='[TFormPimMain]\r\nPlaceFlags=0\r\nPlaceShowCmd=1\r\nPlaceMinPos.X=-1\r\nPlaceMinPos.Y=-1\r\nPlaceMaxPos.X=-1\r\nPlaceMaxPos.Y=-1\r\nPlaceNormalPos.Left=0x1F4\r\nPlaceNormalPos.Top=321\r\nPlaceNormalPos.Right=900\r\nPlaceNormalPos.Bottom=390\r\n'

# case: compositor shell | DISPLAY (- for none) | the note's beginning
cases=(
    "desktop-shell.so|-|$note"
    "kiosk-shell.so|-|$note"
    "desktop-shell.so|dead|the X display DEAD does not answer; $note"
)
for row in "${cases[@]}"; do
    IFS='|' read -r shell display expected <<<"$row"
    wayland_start "$shell"
    name="$shell, DISPLAY $display"
    if [ "$display" = dead ]; then
        # A display number that no server of this machine has.
        number=$((RANDOM % 5000 + 2000))
        while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do ((++number)); done
        export DISPLAY=":$number"
        expected=${expected/DEAD/:$number}
    fi
    printf "[Pimmsg]\r\nATRUN=1\r\n$placement" >"$INI"
    before=$(placement_section)
    run_until_painted
    [ "$STATUS" = 0 ] || fail "$name: exit status $STATUS"
    grep -q 'first paint after' "$APP_LOG" || fail "$name: the window never painted"
    [ "$(placement_section)" = "$before" ] \
        || fail "$name: the placement changed: $(tr -d '\r' <"$INI" | sed -n '/TFormPimMain/,$p' | tr '\n' ' ')"
    [ "$(grep -c 'Wayland' "$APP_LOG")" = 1 ] || fail "$name: not one line about Wayland"
    grep -qxF "pimmsg: $expected: the stored position and stay-on-top are kept as they are (XWayland, through DISPLAY, has both)" "$APP_LOG" \
        || fail "$name: no note that it runs natively: $(head -n 3 "$APP_LOG")"
    ! grep -q 'qt.qpa.xcb\|platform plugin' "$APP_LOG" || fail "$name: Qt's warnings about X11"
    unset DISPLAY
    wayland_stop
    echo "$name: placement untouched, one line about Wayland"
done

# Where no Wayland window can be opened and no X display is set: one line, status 1. A
# compositor that is not there; and Qt's Wayland plugin missing (its folder seen as holding only
# the X11 plugin, in a mount namespace of the test's own).
wayland_start desktop-shell.so
printf '[Pimmsg]\r\nATRUN=1\r\n' >"$INI"
no_x="DISPLAY is not set, so there is no X display to open"
STATUS=0
(cd "$WORK/app" && WAYLAND_DISPLAY=wayland-nowhere ./pimmsg) >"$APP_LOG" 2>&1 || STATUS=$?
[ "$STATUS" = 1 ] || fail "no compositor: exit status $STATUS, expected 1"
[ "$(wc -l <"$APP_LOG")" = 1 ] || fail "no compositor: $(wc -l <"$APP_LOG") lines, expected one"
grep -qxF "pimmsg: cannot open a window: no Wayland compositor listens at $XDG_RUNTIME_DIR/wayland-nowhere, and $no_x" "$APP_LOG" \
    || fail "no compositor: $(cat "$APP_LOG")"
echo "no compositor: one line, status 1"

platforms=$(dirname "$(find /usr/lib -path '*/qt6/plugins/platforms/libqxcb.so' -print -quit)")
if ! unshare --mount --map-root-user true 2>/dev/null; then
    echo "no mount namespace here: the missing plugin is not tried"
    exit 0
fi
mkdir -p "$WORK/platforms"
cp "$platforms/libqxcb.so" "$WORK/platforms/"
STATUS=0
unshare --mount --map-root-user bash -c 'mount --bind "$1" "$2" && cd "$3" && exec ./pimmsg' \
    - "$WORK/platforms" "$platforms" "$WORK/app" >"$APP_LOG" 2>&1 || STATUS=$?
[ "$STATUS" = 1 ] || fail "without the plugin: exit status $STATUS, expected 1"
[ "$(wc -l <"$APP_LOG")" = 1 ] || fail "without the plugin: $(wc -l <"$APP_LOG") lines, expected one"
grep -qxF "pimmsg: cannot open a window: Qt's Wayland platform plugin is not installed (package qt6-wayland), and $no_x" "$APP_LOG" \
    || fail "without the plugin: $(cat "$APP_LOG")"
echo "without the Wayland plugin: one line, status 1"
