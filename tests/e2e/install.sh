#!/usr/bin/env bash
# `cmake --install` into a staging folder puts the program, its menu entry, its icon and its
# manual page in their freedesktop places. The installed copy, in a folder that its user cannot
# write, keeps its settings in the user's ~/.config/pimmsg/pimmsg.INI (folders made 0700), writes
# nothing beside itself and reads them back at the next start. With an unwritable
# XDG_CONFIG_HOME it still runs: the start-up's refused writes go to standard error, a refused
# write caused by the user's own command shows the error box, and SIGTERM ends it with status 0.
source "$(dirname "$0")/lib/x11.bash"

build=$(dirname "$PROGRAM")
[ -f "$build/cmake_install.cmake" ] || fail "no install script beside $PROGRAM"
stage="$WORK/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$WORK/install.log" 2>&1 \
    || fail "cmake --install: $(cat "$WORK/install.log")"

bin="$stage/usr/bin/pimmsg"
desktop="$stage/usr/share/applications/pimmsg.desktop"
icons="$stage/usr/share/icons/hicolor"
svg="$icons/scalable/apps/pimmsg.svg"
manual="$stage/usr/share/man/man1/pimmsg.1.gz"
for file in "$bin" "$desktop" "$svg" "$manual"; do
    [ -f "$file" ] || fail "not installed: ${file#"$stage"}"
done
[ -x "$bin" ] || fail "the program is not executable"

entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Type)" = Application ] || fail "desktop entry: Type=$(entry Type)"
[ "$(entry Name)" = pimmsg ] || fail "desktop entry: Name=$(entry Name)"
[ "$(entry 'Name\[ja\]')" = "ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ" ] || fail "desktop entry: Name[ja]=$(entry 'Name\[ja\]')"
[ "$(entry Exec)" = "pimmsg %f" ] || fail "desktop entry: Exec=$(entry Exec)"
[ "$(entry Icon)" = pimmsg ] || fail "desktop entry: Icon=$(entry Icon)"
# A MIME type would make the ticker the opener of every such file where no default is set.
! grep -q '^MimeType=' "$desktop" || fail "desktop entry claims a MIME type: $(entry MimeType)"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
fi

# In each size's folder a PNG of that size: the header (IHDR, right after the 8-byte signature)
# gives the width and the height. And the scalable picture, which names the same design's size.
for size in 16 22 24 32 48 64 128 256; do
    icon="$icons/${size}x$size/apps/pimmsg.png"
    [ -f "$icon" ] || fail "not installed: ${icon#"$stage"}"
    [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the $size px icon is no PNG"
    [ "$(od -An -tx1 -j 16 -N 8 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] \
        || fail "the $size px icon is not $size x $size"
done
# The whole multiples are the 32 px design with each pixel made a square, not a blur of it.
for factor in 2 4 8; do
    "$XSHOT" upscale "$icons/32x32/apps/pimmsg.png" "$WORK/icon-x$factor.png" "$factor"
    size=$((32 * factor))
    [ "$("$XSHOT" diff "$WORK/icon-x$factor.png" "$icons/${size}x$size/apps/pimmsg.png")" = 0 ] \
        || fail "the $size px icon is not the 32 px design scaled $factor times"
done
grep -q '<svg [^>]*viewBox="0 0 32 32"' "$svg" || fail "the scalable icon is no SVG of the design"
[ "$(grep -c '<rect ' "$svg")" -gt 50 ] || fail "the scalable icon draws almost nothing"
# The program links no library of its own: the installed copy searches only the system's.
dynamic=$(readelf -d "$bin") || fail "readelf -d $bin failed"
! grep -E '\((RPATH|RUNPATH)\)' <<<"$dynamic" || fail "the installed program carries a library search path"

if command -v groff >/dev/null; then
    warnings=$(gzip -dc "$manual" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "manual page: $warnings"
fi

# Run the installed copy where its user cannot write: as nobody when we are root (root writes
# everywhere), otherwise as ourselves with the folder made read-only.
run_as=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || { echo "install: files ok; start-up skipped: no setpriv to run as nobody"; exit 0; }
    id nobody >/dev/null 2>&1 || { echo "install: files ok; start-up skipped: no user nobody"; exit 0; }
    run_as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
    chmod 755 "$WORK"
    mkdir -p "$WORK/home"
    chown nobody "$WORK/home"
else
    chmod a-w "$stage/usr/bin"
    trap 'chmod u+w "$stage/usr/bin" "$WORK/locked" 2>/dev/null; x11_cleanup' EXIT # so that the clean-up can remove them
    mkdir -p "$WORK/home"
fi

x11_start --wm
home="$WORK/home"
config="$home/.config/pimmsg"
# The harness's helpers find the program by these.
APP="$bin"
INI="$config/pimmsg.INI"

# run_installed [VAR=VALUE...]: the installed copy, started from the home folder as its user.
run_installed() {
    (cd "$home" && exec env HOME="$home" XDG_RUNTIME_DIR= "$@" "${run_as[@]}" "$bin") \
        >"$WORK/installed.out" 2>"$WORK/installed.err" &
    APP_PID=$!
    APP_LOG="$WORK/installed.err"
    await_main_window
}

help=$(cd "$home" && env HOME="$home" "${run_as[@]}" "$bin" --help | grep '^Settings file:')
[ "$help" = "Settings file: $INI (the executable's folder is not writable)" ] \
    || fail "--help: $help"
[ ! -e "$home/.config" ] || fail "--help made $home/.config"

# First start: the start-up's two writes make the user's folder and file, nothing else.
run_installed
wait_ini Pimmsg FrmStyle 0
wait_ini Pimmsg DISPBTN 1
[ "$(stat -c %a "$config")" = 700 ] || fail "$config has mode $(stat -c %a "$config")"
[ "$(stat -c %a "$home/.config")" = 700 ] || fail "$home/.config has mode $(stat -c %a "$home/.config")"
[ ! -e "$stage/usr/bin/pimmsg.INI" ] || fail "an INI file was written beside the executable"
[ "$(cd "$stage" && find . -newer "$WORK/install.log" -type f)" = "" ] \
    || fail "files written in the installed tree: $(cd "$stage" && find . -newer "$WORK/install.log" -type f)"
wait_running on "the display by itself"
# Stay on top (F) writes FrmStyle there, with no error box.
menu_key f 1
wait_ini Pimmsg FrmStyle 1
stop_app TERM
[ "$STATUS" = 0 ] || fail "exit status $STATUS after SIGTERM"
[ -n "$(ini_value TFormPimMain PlaceNormalPos.Left)" ] || fail "the placement was not kept"
! grep -F 'に書き込めません' "$WORK/installed.err" || fail "a refused write in the user's folder"

# Second start: stay on top is read back (the start-up would write 0 had it not been).
run_installed
wait_running on "the second start's display"
[ "$(ini_value Pimmsg FrmStyle)" = 1 ] || fail "FrmStyle is $(ini_value Pimmsg FrmStyle) after the second start"
stop_app TERM
[ "$STATUS" = 0 ] || fail "exit status $STATUS after the second SIGTERM"

# An XDG_CONFIG_HOME its user cannot write: a folder of root's, or one made read-only.
locked="$WORK/locked"
mkdir -p "$locked"
[ "$(id -u)" = 0 ] || chmod a-w "$locked"
INI="$locked/pimmsg/pimmsg.INI"
run_installed XDG_CONFIG_HOME="$locked"
refused="$INI に書き込めません"
wait_until 5 "grep -qF '$refused' '$WORK/installed.err'" \
    || fail "no refused write on standard error: $(cat "$WORK/installed.err")"
[ ! -e "$locked/pimmsg" ] || fail "a folder was made in the unwritable XDG_CONFIG_HOME"
wait_windows 1 # the start-up's refusals open no box
wait_running on "the display by itself"

# Stay on top (F) writes FrmStyle: the refusal is the user's, so the error box shows. The
# menu closes as the box opens, so the box is the one window that is new after the menu's.
reported=$(grep -cF "$refused" "$WORK/installed.err")
popup
menu_ids=$(program_windows "$APP_PID" | sort)
xdotool key f
wait_until 5 "[ \"\$(xdotool search --all --pid $APP_PID --onlyvisible --class '^pimmsg\$' | sort | comm -13 <(echo '$menu_ids') -)\" ]" \
    || fail "no error box after the refused write of stay on top"
wait_windows 2 # the main window and the box
xdotool key Return
wait_windows 1
[ "$(grep -cF "$refused" "$WORK/installed.err")" = "$reported" ] \
    || fail "the refused write of a command went to standard error, not to its box"

stop_app TERM
[ "$STATUS" = 0 ] || fail "exit status $STATUS after SIGTERM"
echo "install: ok (files in place; settings kept in ~/.config; the unwritable XDG_CONFIG_HOME gave $reported refused writes on standard error)"
