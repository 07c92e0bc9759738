#!/usr/bin/env bash
# Sets up, builds and runs every test headless; ends with the test runner's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DPIMMSG_BENCH=ON
cmake --build build
ctest --test-dir build --output-on-failure --timeout 900 -j "$(nproc)"
