#!/usr/bin/env bash
# --help and --version answer and exit, unless a message file of that name exists, which is
# then loaded as any first argument is.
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
echo "cmdline: ok"
