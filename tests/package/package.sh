#!/usr/bin/env bash
# The Debian package from end to end: builds it with CPack, checks it with lintian (no errors),
# installs it with apt into a throw-away minimal Debian 12 root, so that its dependencies are
# resolved as on a user's machine, and runs the installed /usr/bin/pimmsg there headless as an
# ordinary user, twice: the first run keeps its settings in ~/.config/pimmsg/pimmsg.INI and
# nothing anywhere else, the second reads them back, and SIGTERM ends each with status 0.
#
#   tests/package/package.sh [BUILD]        BUILD: a configured build folder (default: build)
#
# Needs root (apt-get, debootstrap, chroot, mounts) and the network: it installs lintian,
# dpkg-dev and debootstrap on this machine where they are missing, and downloads packages into
# the root. The minimal root is made once with debootstrap and kept in BUILD/package/minbase
# (or in $PIMMSG_DEBIAN_ROOT); each run works on a copy of it, which it removes at the end.
# Downloaded packages are kept in BUILD/package/apt-cache for the next run.
#
# From CTest (label "package") it runs only when PIMMSG_PACKAGE_TEST=1; otherwise it is skipped.
set -euo pipefail

if [ "${1:-}" = --if-asked ]; then
    shift
    [ "${PIMMSG_PACKAGE_TEST:-}" = 1 ] || { echo "package: skipped (set PIMMSG_PACKAGE_TEST=1)"; exit 77; }
fi
started=$SECONDS
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || fail "needs root"
build=$(realpath "${1:-build}")
[ -f "$build/CPackConfig.cmake" ] || fail "no configured build in $build"
work="$build/package"
base=$(realpath -m "${PIMMSG_DEBIAN_ROOT:-$work/minbase}")
mkdir -p "$work"

# The tools, from this machine's own package sources.
missing=()
command -v lintian >/dev/null || missing+=(lintian)
command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
command -v debootstrap >/dev/null || missing+=(debootstrap)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
        --no-install-recommends "${missing[@]}" >/dev/null
fi

# The package.
cmake --build "$build" --target pimmsg pimmsg_data >"$work/build.log" 2>&1 \
    || fail "build: $(tail -n 20 "$work/build.log")"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$build/pimmsg_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
[ -f "$deb" ] || fail "cpack made no $(basename "$deb")"
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/pimmsg ./usr/share/applications/pimmsg.desktop \
    ./usr/share/icons/hicolor/32x32/apps/pimmsg.png ./usr/share/man/man1/pimmsg.1.gz \
    ./usr/share/doc/pimmsg/copyright ./usr/share/doc/pimmsg/changelog.gz; do
    grep -qx "$file" <<<"$contents" || fail "not in the package: $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins qt6-wayland; do
    grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

echo "--- lintian $(lintian --version | awk '{print $2}')"
lintian_status=0
lintian --info --display-info --pedantic "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -E '^[EWIPX]:' "$work/lintian.log" || echo "(no tags)"
! grep -q '^E:' "$work/lintian.log" || fail "lintian reports errors"
[ "$lintian_status" = 0 ] || fail "lintian failed: $(cat "$work/lintian.log")"

# The minimal root, made once.
if [ ! -x "$base/usr/bin/apt-get" ]; then
    mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    [ -n "$mirror" ] || mirror=$(awk '/^deb / {for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) {print $i; exit}}' \
        /etc/apt/sources.list 2>/dev/null || true)
    [ -n "$mirror" ] || fail "no Debian mirror in this machine's apt sources"
    rm -rf "$base.new"
    debootstrap --variant=minbase bookworm "$base.new" "$mirror" >"$work/debootstrap.log" 2>&1 \
        || fail "debootstrap failed, see $work/debootstrap.log"
    rm -rf "$base"
    mv "$base.new" "$base"
fi

# A throw-away copy: an overlay on the kept root where the kernel allows it, else a full copy.
root="$work/root"
mounted=()
app_pid=
undo() {
    local i
    [ -z "$app_pid" ] || { kill -KILL "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; }
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
    done
    rm -rf --one-file-system "$root" "$work/overlay"
}
trap undo EXIT
on() { mount "$@"; mounted+=("${!#}"); }
# What a run that was killed left mounted, deepest first.
mapfile -t mounted < <(awk -v r="$root" '$2 == r || index($2, r "/") == 1 {print $2}' /proc/mounts | sort)
undo
mounted=()
mkdir -p "$root" "$work/overlay/upper" "$work/overlay/work"
if ! mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/overlay/upper,workdir=$work/overlay/work" \
    "$root" 2>/dev/null; then
    cp -a "$base/." "$root/"
else
    mounted+=("$root")
fi
on -t proc proc "$root/proc"
on --bind /dev "$root/dev"; mount --make-private "$root/dev"
on --bind /dev/pts "$root/dev/pts"; mount --make-private "$root/dev/pts"
on -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mkdir -p "$work/apt-cache/partial"
on --bind "$work/apt-cache" "$root/var/cache/apt/archives"

# The same package sources as this machine.
rm -f "$root/etc/apt/sources.list"
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null || true
[ ! -f /etc/apt/sources.list ] || cp /etc/apt/sources.list "$root/etc/apt/"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# apt resolves the package's dependencies; only its own Depends, so that they are enough.
cp "$deb" "$root/tmp/"
in_root apt-get update -qq >"$work/apt.log" 2>&1 || fail "apt-get update: $(cat "$work/apt.log")"
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 \
    || fail "apt-get install: $(tail -n 30 "$work/apt.log")"
[ -x "$root/usr/bin/pimmsg" ] || fail "no /usr/bin/pimmsg after the install"
in_root dpkg -s pimmsg | grep -q '^Status: install ok installed' || fail "dpkg: pimmsg not installed"

# An ordinary user; the program runs as it, headless, with nothing else in the environment.
in_root useradd --create-home --shell /bin/sh ticker
uid=$(in_root id -u ticker)
home="$root/home/ticker"
ini="$home/.config/pimmsg/pimmsg.INI"
mkdir -p "$root/tmp/runtime"
chown "$uid:$uid" "$root/tmp/runtime"
chmod 700 "$root/tmp/runtime"
# Run in a subshell of its own: the command replaces it, so the subshell's number is its.
as_ticker() {
    exec chroot "$root" /usr/bin/setpriv --reuid="$uid" --regid="$uid" --init-groups \
        /usr/bin/env -i HOME=/home/ticker USER=ticker PATH=/usr/bin:/bin LANG=C.UTF-8 \
        XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen "$@"
}
ini_value() {
    [ -f "$ini" ] || return 0
    tr -d '\r' <"$ini" | awk -v s="[$1]" -v k="$2" '
        /^\[/ { in_section = ($0 == s); next }
        in_section && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }'
}
wait_until() {
    local deadline=$((SECONDS + $1))
    while ! eval "$2"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}
# catches_sigterm PID: true once the program has set up its handler of SIGTERM (bit 15 of the
# caught signals), which it does before it shows its window; the signal then waits for the loop.
catches_sigterm() {
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (((0x$mask >> 14) & 1))
}
# run_once NAME KEY VALUE: starts the installed program, waits until it catches SIGTERM and its
# window's start-up has written KEY as VALUE, ends it with SIGTERM and checks the exit status.
run_once() {
    local log="$work/$1.err" key=$2 value=$3 pid status=0
    (as_ticker /usr/bin/pimmsg) >"$work/$1.out" 2>"$log" &
    pid=$!
    app_pid=$pid
    wait_until 30 '{ catches_sigterm $pid && [ "$(ini_value Pimmsg "$key")" = "$value" ]; } || ! kill -0 $pid 2>/dev/null' || true
    kill -0 "$pid" 2>/dev/null || fail "$1: the program ended at start: $(cat "$log")"
    catches_sigterm "$pid" || fail "$1: the program set up no handler of SIGTERM: $(cat "$log")"
    [ "$(ini_value Pimmsg "$2")" = "$3" ] \
        || fail "$1: the start-up wrote $2 as '$(ini_value Pimmsg "$2")' in $ini, expected $3: $(cat "$log")"
    ! grep -F 'に書き込めません' "$log" || fail "$1: a refused write"
    kill -TERM "$pid"
    wait "$pid" || status=$?
    app_pid=
    [ "$status" = 0 ] || fail "$1: exit status $status after SIGTERM: $(cat "$log")"
}

help=$( (as_ticker /usr/bin/pimmsg --help) | grep '^Settings file:')
[ "$help" = "Settings file: /home/ticker/.config/pimmsg/pimmsg.INI (the executable's folder is not writable)" ] \
    || fail "--help: $help"

run_once first DISPBTN 1
[ "$(ini_value Pimmsg FrmStyle)" = 0 ] || fail "first run: FrmStyle is '$(ini_value Pimmsg FrmStyle)'"
[ "$(ini_value Pimmsg DISPBTN)" = 1 ] || fail "first run: DISPBTN is '$(ini_value Pimmsg DISPBTN)'"
left=$(ini_value TFormPimMain PlaceNormalPos.Left)
right=$(ini_value TFormPimMain PlaceNormalPos.Right)
[ -n "$left" ] && [ -n "$right" ] || fail "first run: no placement written at the end"
[ "$(stat -c '%a %u' "$home/.config/pimmsg")" = "700 $uid" ] \
    || fail "the settings folder is $(stat -c '%a %u' "$home/.config/pimmsg")"
[ ! -e "$root/usr/bin/pimmsg.INI" ] || fail "an INI file beside the executable"
written=$(cd "$home" && find . -type f ! -name '.bash*' ! -name '.profile' | sort)
[ "$written" = "./.config/pimmsg/pimmsg.INI" ] || fail "files written in the home folder: $written"

# As the user's earlier session might have left them: the window 40 pixels to the right, the
# button bar hidden and FrmStyle 2, which the start-up takes as "not on top" and rewrites as 0,
# a sign that it has run. The second run must read all of them and write the first two back as
# it found them (without reading, DISPBTN would become 1 and the place the designed one).
sed -i "s/^PlaceNormalPos.Left=.*\r\$/PlaceNormalPos.Left=$((left + 40))\r/; s/^PlaceNormalPos.Right=.*\r\$/PlaceNormalPos.Right=$((right + 40))\r/; s/^DISPBTN=1\r\$/DISPBTN=0\r/; s/^FrmStyle=0\r\$/FrmStyle=2\r/" "$ini"
chown "$uid:$uid" "$ini"
[ "$(ini_value Pimmsg DISPBTN)/$(ini_value Pimmsg FrmStyle)" = 0/2 ] || fail "could not edit $ini"
run_once second FrmStyle 0
[ "$(ini_value Pimmsg DISPBTN)" = 0 ] || fail "second run: DISPBTN is '$(ini_value Pimmsg DISPBTN)', not read back"
[ "$(ini_value TFormPimMain PlaceNormalPos.Left)" = $((left + 40)) ] \
    || fail "second run: PlaceNormalPos.Left is $(ini_value TFormPimMain PlaceNormalPos.Left), expected $((left + 40))"
[ "$(ini_value TFormPimMain PlaceNormalPos.Right)" = $((right + 40)) ] \
    || fail "second run: PlaceNormalPos.Right is $(ini_value TFormPimMain PlaceNormalPos.Right), expected $((right + 40))"

echo "package: ok: $(basename "$deb"), $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) kB," \
    "$(($(grep -c '^Unpacking' "$work/apt.log" || true))) packages unpacked into the root; $((SECONDS - started)) s"
