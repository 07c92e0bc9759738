#!/usr/bin/env bash
# --help (or -h) and --version answer and exit, unless a message file of that name exists,
# which is then loaded as any first argument is. A copy in a folder named by bytes that are not
# UTF-8 keeps its settings beside itself. Without a display the program ends with one line.
set -euo pipefail
program=${1:?the program path}
manual="$(cd "$(dirname "$0")/../../data" && pwd)/pimmsg.1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$program" "$work/pimmsg"
cd "$work"
[ "$(./pimmsg --version)" = "pimmsg 1.00" ] || fail "--version"
./pimmsg --help | grep -q '^Usage: pimmsg \[MESSAGE-FILE\]' || fail "--help"
[ "$(./pimmsg -h)" = "$(./pimmsg --help)" ] || fail "-h is not --help: $(./pimmsg -h 2>&1 | head -3)"
# The manual's options section names each option that --help lists (as roff writes "-": "\-").
options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$manual" | sed 's/\\-/-/g')
for option in $(./pimmsg --help | grep -o -- '^  -[^ ]*\(, -[^ ]*\)\?' | tr -d ,); do
    grep -q -- "$option\b" <<<"$options" || fail "the manual's options lack $option"
done
./pimmsg --help | grep -q 'Shift-JIS or UTF-8' || fail "--help does not name both encodings"
[ ! -e pimmsg.INI ] || fail "--help or --version touched the INI file"

printf 'a message\r\n' >./--version
report=$(QT_QPA_PLATFORM=offscreen PIMMSG_EXIT_AFTER_PAINT=1 timeout 20 ./pimmsg --version 2>&1) \
    || fail "the program did not start with a file named --version: $report"
grep -q 'first paint' <<<"$report" || fail "no window for a file named --version: $report"

# A copy in a folder whose name is any bytes (here not all UTF-8) keeps its settings beside
# itself, by the folder's own bytes, and --help names that file.
mkdir "$work/home"
for name in plain 'ホーム' $'caf\xe9' $'\xe3\x81-cut' 'my "pim" $apps'; do
    folder="$work/$name"
    mkdir "$folder"
    cp "$program" "$folder/pimmsg"
    help=$(cd "$work/home" && HOME="$work/home" "$folder/pimmsg" --help | grep -a '^Settings file:')
    expected="Settings file: $folder/pimmsg.INI (the executable's folder is writable)"
    [ "$help" = "$expected" ] || fail "--help in $(printf %q "$name"): $(printf %q "$help")"
    report=$(cd "$work/home" && HOME="$work/home" QT_QPA_PLATFORM=offscreen PIMMSG_EXIT_AFTER_PAINT=1 \
        timeout 20 "$folder/pimmsg" 2>&1) || fail "the copy in $(printf %q "$name") did not run: $report"
    grep -q '^FrmStyle=0' "$folder/pimmsg.INI" \
        || fail "no settings beside the copy in $(printf %q "$name"): $(ls -b "$folder")"
done
[ ! -e "$work/home/.config" ] || fail "a copy wrote into ~/.config: $(find "$work/home" -printf '%P\n')"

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
# The manual gives each status seen here: 0 for an answered option or a closed window, 1 here.
statuses=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /s/^\.B \([0-9][0-9]*\)$/\1/p' "$manual" | tr '\n' ' ')
for status in 0 1; do
    [[ " $statuses" == *" $status "* ]] || fail "the manual's exit statuses ($statuses) lack $status"
done
echo "cmdline: ok"
