#!/usr/bin/env bash
# The one lint of the project, by hand and in CI:
#   - every C++ file as .clang-format wants it;
#   - no include between the folders of src/ that their layers do not allow, and no circle
#     between its files (tools/includes.sh);
#   - clang-tidy with .clang-tidy (bug-prone code, performance, function complexity) over every
#     .cpp file of src/, with the compile commands of a build: tools/lint.sh [BUILD], default
#     build/ (tools/test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
echo "lint: every C++ file is formatted"

bash tools/includes.sh >/dev/null
echo "lint: the includes of src/ follow its layers, with no circle between files"

command -v clang-tidy >/dev/null || { echo "lint: clang-tidy missing (tools/setup.sh test)" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] \
    || { echo "lint: no $build/compile_commands.json; build first (tools/test.sh)" >&2; exit 1; }
jobs=$(nproc)
((jobs > 8)) && jobs=8
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
find src -name '*.cpp' -print0 | sort -z \
    | xargs -0 -n 1 -P "$jobs" clang-tidy -p "$build" --quiet 2>/dev/null >"$log" || status=$?
if ((status != 0)); then
    grep -E '(error|warning): ' "$log" | sed "s#^$PWD/##" | sort -u >&2 || cat "$log" >&2
    echo "lint: clang-tidy FAILED" >&2
    exit 1
fi
echo "lint: clang-tidy finds nothing in src/"
