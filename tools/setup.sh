#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run pimmsg (needs root or sudo).
set -euo pipefail

packages=(
    cmake ninja-build g++ qt6-base-dev   # build
    fonts-ipafont-gothic                 # the Japanese font the program draws with
    xvfb xauth openbox xdotool x11-utils # tests of the real window in an X server
    libsm-dev                            # a session manager for the end-of-session test
    desktop-file-utils                   # checks the installed menu entry
    clang-14 libclang-rt-14-dev          # fuzzing
    clang-format git                     # the lint
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$package")
done

if ((${#missing[@]})); then
    sudo=()
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    "${sudo[@]}" apt-get install -y -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
fi
