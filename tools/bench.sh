#!/usr/bin/env bash
# Builds and runs every benchmark and writes their figures, each beside its target, to
# bench/README.md. The benchmarks that need a window run in a private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh test
cmake --preset dev >/dev/null
cmake --build build

# Qt wants a private runtime folder; without one every benchmark says so first.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

report=bench/README.md
machine="$(nproc) cores, $(uname -m), $(date -u +%Y-%m-%d)"
{
    echo "# Benchmarks"
    echo
    echo "Made by \`tools/bench.sh\` on $machine. Each figure stands beside its target."
    echo "Benchmarks that draw run under Xvfb (1280x800x24) with openbox."
} >"$report"

# A window manager runs in each server, as on a desktop: without one a minimise is not
# honoured, the window stays in sight and goes on painting.
for bench in build/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    name=$(basename "$bench")
    echo "running $name" >&2
    output=$(xvfb-run -a -s "-screen 0 1280x800x24" \
        env QT_QPA_PLATFORM=xcb tools/with-wm.sh "$bench" 2>&1) \
        || output+=$'\n'"(exit status $?)"
    {
        echo
        echo "## $name"
        echo
        echo '```'
        echo "$output"
        echo '```'
    } >>"$report"
done

if [ -x tools/bench-peer.sh ]; then
    { echo; echo "## the peer ticker"; echo; echo '```'; tools/bench-peer.sh 2>&1; echo '```'; } >>"$report"
fi
echo "wrote $report" >&2
