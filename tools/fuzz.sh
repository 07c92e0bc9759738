#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a while on a copy of its corpus
# (fuzz/corpus/<target>/, which stays untouched). One line per target; fails on any crash.
# Usage: tools/fuzz.sh [seconds-per-target, default 10]. Build folder: $PIMMSG_FUZZ_BUILD, else
# build/fuzz. Crash inputs are kept in <build folder>/artifacts/. Exits with 77 (skipped) when
# clang is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: $0 [seconds-per-target]" >&2; exit 2; }
build=${PIMMSG_FUZZ_BUILD:-build/fuzz}
clang=${PIMMSG_FUZZ_CLANG:-clang-14}
clangxx=${PIMMSG_FUZZ_CLANGXX:-clang++-14}

if ! command -v "$clangxx" >/dev/null; then
    echo "fuzz: skipped, $clangxx not found (tools/setup.sh test installs it)" >&2
    exit 77
fi

mkdir -p "$build"
# The preset "fuzz" of CMakePresets.json, with the compilers chosen here.
cmake --preset fuzz -B "$build" -DCMAKE_C_COMPILER="$clang" -DCMAKE_CXX_COMPILER="$clangxx" \
    >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
started=$SECONDS
cmake --build "$build" --target fuzz_all >"$build/build.log" 2>&1 \
    || { tail -n 50 "$build/build.log" >&2; exit 1; }
echo "fuzz: targets built in $((SECONDS - started)) s"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=0
for source in fuzz/fuzz_*.cpp; do
    target=$(basename "$source" .cpp)
    corpus="$work/$target"
    mkdir -p "$corpus"
    [ -d "fuzz/corpus/$target" ] && cp -r "fuzz/corpus/$target/." "$corpus/"
    seeds=$(find "$corpus" -type f | wc -l)
    log="$build/$target.log"
    status=0
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$corpus" >"$log" 2>&1 \
        || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    grown=$(find "$corpus" -type f | wc -l)
    if ((status == 0)); then
        printf '%-14s ok: %s runs in %s s, corpus %s -> %s inputs\n' \
            "$target" "${runs:-?}" "$seconds" "$seeds" "$grown"
    else
        failed=1
        crash=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
        printf '%-14s FAILED (status %s): %s; log %s\n' "$target" "$status" "${crash:-no input kept}" "$log"
        { grep -B 1 -E 'check failed|runtime error|ERROR: [A-Za-z]+Sanitizer' "$log" || true; } \
            | grep -v '^--$' | head -n 6 | sed 's/^/    /'
    fi
done
exit "$failed"
