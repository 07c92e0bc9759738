#!/usr/bin/env bash
# Sets up, builds and runs every test headless; ends with the test runner's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh test
# The preset "dev" of CMakePresets.json: RelWithDebInfo in build/, with the tests and benchmarks.
cmake --preset dev
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
