#!/usr/bin/env bash
# --help and --version answer and exit, unless a message file of that name exists, which is
# then loaded as any first argument is. Without a display the program ends with one line.
set -euo pipefail
program=${1:?the program path}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$program" "$work/pimmsg"
cd "$work"
[ "$(./pimmsg --version)" = "pimmsg 1.00" ] || fail "--version"
./pimmsg --help | grep -q '^Usage: pimmsg \[MESSAGE-FILE\]' || fail "--help"
[ ! -e pimmsg.INI ] || fail "--help or --version touched the INI file"

printf 'a message\r\n' >./--version
report=$(QT_QPA_PLATFORM=offscreen PIMMSG_EXIT_AFTER_PAINT=1 timeout 20 ./pimmsg --version 2>&1) \
    || fail "the program did not start with a file named --version: $report"
grep -q 'first paint' <<<"$report" || fail "no window for a file named --version: $report"

# Where no display can be opened, one line says so and the status is 1 (not Qt's abort).
unused=4242
while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ]; do unused=$((unused + 1)); done
for display in "" ":$unused"; do
    status=0
    report=$(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" timeout 20 ./pimmsg 2>&1) \
        || status=$?
    [ "$status" = 1 ] || fail "DISPLAY='$display': status $status, expected 1: $report"
    [[ $report == "pimmsg: cannot open a window: "* && $report != *$'\n'* ]] \
        || fail "DISPLAY='$display': not one line of ours: $report"
done
echo "cmdline: ok"
