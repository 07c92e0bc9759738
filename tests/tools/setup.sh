#!/usr/bin/env bash
# tools/setup.sh where packages are missing, with apt-get, sudo, dpkg-query and id stood in for
# by stubs, so that it installs nothing: as root it calls apt-get without a terminal's questions
# (DEBIAN_FRONTEND=noninteractive); as a user it goes through sudo the same way; as a user
# without sudo it names the missing packages and the command to run as root, and fails with 1.
#
#   tests/tools/setup.sh SOURCE-FOLDER
set -euo pipefail
source=$(realpath "${1:?the source folder}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A PATH of the stubs and the few real tools the script uses, and no other: no real sudo.
stubs="$work/bin"
mkdir -p "$stubs"
for tool in env grep; do ln -s "$(command -v "$tool")" "$stubs/$tool"; done
printf '#!%s\nexit 1\n' "$BASH" >"$stubs/dpkg-query" # nothing installed
printf '#!%s\n[ "$1" = -u ] && echo "$STUB_UID"\n' "$BASH" >"$stubs/id"
printf '#!%s\necho "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} ${SUDO_STUB:-} $*" >>"$STUB_LOG"\n' "$BASH" >"$stubs/apt-get"
printf '#!%s\nSUDO_STUB=sudo exec "$@"\n' "$BASH" >"$work/sudo"
chmod +x "$stubs"/* "$work/sudo"

# case UID SUDO(yes/no) EXPECTED-STATUS: runs the script; leaves its output and the stubs' log.
case_run() {
    rm -f "$stubs/sudo" "$work/log" "$work/err"
    [ "$2" = no ] || cp "$work/sudo" "$stubs/sudo"
    touch "$work/log"
    local status=0
    env -i PATH="$stubs" STUB_UID="$1" STUB_LOG="$work/log" "$BASH" "$source/tools/setup.sh" run \
        >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = "$3" ] || fail "uid $1, sudo $2: status $status, expected $3: $(cat "$work/err")"
}

case_run 0 no 0
grep -qx 'apt-get DEBIAN_FRONTEND=noninteractive  update' "$work/log" || fail "root: update: $(cat "$work/log")"
grep -q '^apt-get DEBIAN_FRONTEND=noninteractive  install -y .*--no-install-recommends .*qt6-base-dev' "$work/log" \
    || fail "root: install: $(cat "$work/log")"

case_run 1000 yes 0
grep -qx 'apt-get DEBIAN_FRONTEND=noninteractive sudo update' "$work/log" || fail "sudo: update: $(cat "$work/log")"
grep -q '^apt-get DEBIAN_FRONTEND=noninteractive sudo install .*qt6-base-dev' "$work/log" \
    || fail "sudo: install: $(cat "$work/log")"

case_run 1000 no 1
[ ! -s "$work/log" ] || fail "no sudo: apt-get was called: $(cat "$work/log")"
grep -q 'missing: cmake ninja-build .*fonts-ipafont-gothic' "$work/err" || fail "no sudo: the packages are not named: $(cat "$work/err")"
grep -q 'as root: apt-get update && apt-get install --no-install-recommends cmake ' "$work/err" \
    || fail "no sudo: no command to run as root: $(cat "$work/err")"
echo "setup: ok (root, sudo and neither)"
