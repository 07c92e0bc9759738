#!/usr/bin/env bash
# A circle between two files of one folder fails the include check: a copy of src/ in which
# two headers of the text layer include each other must fail tools/includes.sh, and its report
# must name both. Passes only then.
#   tests/layers/circle.sh [REPOSITORY]   default: this script's repository
set -euo pipefail
repo=${1:-$(dirname "$0")/../..}
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$repo/src" "$copy/src"
echo '#include "text/cp932.h"' >>"$copy/src/text/sjis.h"
echo '#include "text/sjis.h"' >>"$copy/src/text/cp932.h"

if report=$(bash "$repo/tools/includes.sh" "$copy/src" 2>&1); then
    echo "circle: tools/includes.sh passed a circle between text/sjis.h and text/cp932.h" >&2
    exit 1
fi
if ! circle=$(grep 'a circle between files:' <<<"$report" | grep 'text/sjis\.h' \
    | grep 'text/cp932\.h'); then
    printf '%s\n' "$report" >&2
    echo "circle: tools/includes.sh failed without naming text/sjis.h and text/cp932.h" >&2
    exit 1
fi
printf '%s\n' "$circle"
