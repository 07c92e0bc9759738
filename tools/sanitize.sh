#!/usr/bin/env bash
# Builds the program's tests with sanitizers and runs them; fails on any sanitizer report.
#   tools/sanitize.sh asan [BUILD]   AddressSanitizer + UndefinedBehaviorSanitizer, every unit
#                                    test (CTest label "unit"); BUILD defaults to build/asan
#   tools/sanitize.sh tsan [BUILD]   ThreadSanitizer, the tests whose code runs on more than one
#                                    thread (CTest label "threaded"); BUILD defaults to build/tsan
# Each is configured by its preset in CMakePresets.json. Only the tests' own targets are built.
# Qt is not built with ThreadSanitizer, so reports that lie wholly inside Qt or glib are
# suppressed (tools/tsan.supp); ours never are.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

kind=${1:-}
case "$kind" in
asan)
    select=(-L '^unit$')
    jobs=$(nproc)
    ;;
tsan)
    select=(-L '^threaded$')
    jobs=1 # ThreadSanitizer slows threads down many times; side by side they would starve
    ;;
*)
    echo "usage: $0 asan|tsan [build-folder]" >&2
    exit 2
    ;;
esac
build=${2:-build/$kind}
mkdir -p "$build"

cmake --preset "$kind" -B "$build" >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log" >&2; exit 1; }

# A test's target has the test's name.
mapfile -t tests < <(ctest --test-dir "$build" -N "${select[@]}" | sed -n 's/^ *Test *#[0-9]*: //p')
((${#tests[@]})) || { echo "$kind: no test selected" >&2; exit 1; }
started=$SECONDS
cmake --build "$build" --target "${tests[@]}" >"$build/build.log" 2>&1 \
    || { tail -n 50 "$build/build.log" >&2; exit 1; }
built=$((SECONDS - started))

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$source_dir/tools/tsan.supp:print_suppressions=0"
log="$build/ctest.log"
status=0
ctest --test-dir "$build" "${select[@]}" --output-on-failure --timeout 900 -j "$jobs" \
    >"$log" 2>&1 || status=$?
# A report fails the run even where a test's own exit status would hide it.
if grep -q -E 'ERROR: (Address|Leak)Sanitizer|WARNING: ThreadSanitizer|runtime error:' "$log"; then
    ((status)) || status=1
fi
if ((status != 0)); then
    {
        grep -E 'ERROR: [A-Za-z]+Sanitizer|WARNING: ThreadSanitizer|runtime error:|SUMMARY: ' "$log" || true
        sed -n '/tests FAILED:/,$p' "$log"
    } | head -n 40 >&2 || true
    echo "$kind: FAILED (${#tests[@]} tests; full log $log)" >&2
    exit 1
fi
echo "$kind: ${#tests[@]} tests passed without a sanitizer report (build ${built} s, tests $((SECONDS - started - built)) s)"
