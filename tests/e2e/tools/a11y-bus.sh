#!/usr/bin/env bash
# Runs a Qt Test program on a private X server, with a private session bus on which the
# accessibility bus is up, as when a screen reader runs: only then does Qt send its
# accessibility events. Usage: a11y-bus.sh TEST [ARGUMENTS]
if [ -z "${PIMMSG_A11Y_BUS:-}" ]; then
    export PIMMSG_A11Y_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/../lib/x11.bash"

launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || fail "no $launcher (package at-spi2-core)"
start_xvfb || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
"$launcher" >"$WORK/launcher.log" 2>&1 &
wait_until 10 "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q true" \
    || fail "the accessibility bus did not come up: $(cat "$WORK/launcher.log")"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$PROGRAM" -platform xcb "${@:2}"
