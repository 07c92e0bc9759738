#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for pimmsg (needs root or sudo; without either it
# names what is missing and the command to run as root):
#   tools/setup.sh run    what building and running the ticker need
#   tools/setup.sh test   that and what the tests, the fuzzers and the lint need (the default)
set -euo pipefail

run_packages=(
    cmake ninja-build g++ qt6-base-dev # build
    pkgconf libxcb1-dev                # telling when the window is covered
    fonts-ipafont-gothic               # the Japanese font the program draws with
    xvfb xauth x11-utils               # a virtual X server where no display answers
    qt6-wayland                        # running natively on Wayland, where no DISPLAY is set
    qt6-tools-dev qt6-l10n-tools       # the English catalogue: lrelease builds it in, lupdate keeps it
)
test_packages=(
    openbox xdotool x11-apps          # tests of the real window in an X server (xeyes covers it)
    weston                            # a headless Wayland compositor for the Wayland test
    libsm-dev                         # a session manager for the end-of-session test
    desktop-file-utils                # checks the installed menu entry
    dbus-daemon dbus-bin at-spi2-core # the buses a screen reader uses (accessibility test)
    clang-14 libclang-rt-14-dev       # fuzzing
    clang-format clang-tidy git       # the lint
    dpkg-dev file                     # the Debian package: cpack -G DEB runs dpkg-shlibdeps and file
    vim-runtime manpages-ja libpython3.11-testsuite # Japanese texts for bench_msgencoding
    openssl                           # the feeds' tests make their HTTPS server's certificate
)

case "${1:-test}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$package")
done

((${#missing[@]})) || exit 0
# Without a terminal apt's questions would fall back to debconf's noisy dialogs.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "setup: these packages are missing: ${missing[*]}" >&2
        echo "setup: run as root: apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    apt=(sudo "${apt[@]}")
fi
"${apt[@]}" update
"${apt[@]}" install -y -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
