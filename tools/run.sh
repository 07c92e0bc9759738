#!/usr/bin/env bash
# Sets up, builds and starts the ticker. Arguments go to the program (a message file, say).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPIMMSG_BENCH=OFF
cmake --build build --target pimmsg

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the ticker in a virtual X server (Xvfb)." >&2
    exec xvfb-run -a -s "-screen 0 1280x800x24" build/pimmsg "$@"
fi
exec build/pimmsg "$@"
