#!/usr/bin/env bash
# The display's CPU cost per tick next to the peer ticker tickr, on a strip about 1280 px wide
# and 23 px high, each program alone on its own Xvfb, at two settings (10 ms / 1 px and
# 20 ms / 2 px) and with two lines (a short one and one of 4,000 bytes). The CPU time (user +
# system, all threads) of the program and of its X server is read from /proc over a window
# after a warm-up, as milliseconds per tick; the rounds interleave the two programs cell by
# cell, so that a slow spell of the machine weighs on both alike, and the median of the rounds
# is shown with the ratio ours / tickr of the sums (process + X server).
#
# In the first round the real speed of each is also taken from shots of its window a few
# seconds apart, against the nominal step / period.
#
#   tools/bench-peer.sh [--seconds S] [--warmup S] [--rounds R] [--speed-seconds S]
#
# --seconds: length of the measured window (default 20); --warmup: time before it (default
# 14: tickr lets its text in from the right edge, at 100 px/s it covers the strip after 13 s);
# --rounds: rounds of every cell (default 2); --speed-seconds: length of the speed run (default
# 12, 0 skips it). Our program runs in mode 0.
# When tickr is missing it is installed if we are root; when it cannot run, only our figures
# are printed, and the floor to hold them against is bench_engine's. Exits 0 unless our
# program cannot be built.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

seconds=20
warmup=14
rounds=2
speed_seconds=12
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --speed-seconds) speed_seconds=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds S] [--warmup S] [--rounds R] [--speed-seconds S]" >&2; exit 2 ;;
    esac
done

# The settings, "period_ms step_px", and the lines, by name.
settings=("10 1" "20 2")
lines=(short 4000B)
period_ms=10
step_px=1
strip_w=1280
strip_h=23
# Our window is the panel plus 10 px with the button bar hidden (frame = window - 6, panel =
# frame - 4), so a 23 px panel needs a 33 px window; the window is at least 35 px high, which
# gives a 25 px panel.
ours_window_h=35
hz=$(getconf CLK_TCK)

if [ ! -x build/pimmsg ]; then
    echo "building build/pimmsg" >&2
    if [ ! -f build/CMakeCache.txt ]; then
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
    fi
    cmake --build build --target pimmsg >&2 || exit 1
fi

work=$(mktemp -d)
xvfb_pid=
app_pid=
tickr_home=$(getent passwd "$(id -u)" | cut -d: -f6)
tickr_dir="$tickr_home/.tickr"
tickr_dir_made=0
tickr_before=
tickr_id=

stop_pid() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

# tickr keeps its lists in ~/.tickr whatever $HOME says; remove what this run added there.
clean_tickr_files() {
    [ -n "$tickr_id" ] && [ -d "$tickr_dir" ] || return 0
    local f
    for f in "$tickr_dir"/*[!0-9]"$tickr_id"; do
        [ -e "$f" ] || continue
        grep -qxF "$(basename "$f")" <<<"$tickr_before" || rm -f "$f"
    done
    if [ "$tickr_dir_made" = 1 ]; then rmdir "$tickr_dir" 2>/dev/null; fi
}

cleanup() {
    stop_pid "$app_pid"
    stop_pid "$xvfb_pid"
    clean_tickr_files
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# User + system time of a process and all its threads, in clock ticks.
cpu_of() {
    local rest
    rest=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
    awk '{ print $12 + $13 }' <<<"$rest"
}

now() { date +%s.%N; }

start_xvfb() {
    : >"$work/display"
    # -noreset: a server that resets when its last client leaves (the wait below) turns away
    # the program connecting meanwhile.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
    # The number comes before the server takes clients on a busy machine.
    for _ in $(seq 100); do
        xprop -root >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "Xvfb does not take clients" >&2
    return 1
}

stop_xvfb() {
    stop_pid "$xvfb_pid"
    xvfb_pid=
}

# Width x height of the first top-level window whose line in the tree matches $1.
window_size() {
    xwininfo -root -tree 2>/dev/null | grep -F -- "$1" | grep -oE '[0-9]+x[0-9]+\+' | head -n1 | tr -d '+'
}

# Waits the warm-up, then measures the program $1 and the X server over the window. Prints
# "cpu% ms/tick xvfb% xvfb_ms/tick" or fails when the program ended.
measure() {
    local pid=$1 a b xa xb t0 t1
    sleep "$warmup"
    a=$(cpu_of "$pid") || return 1
    xa=$(cpu_of "$xvfb_pid") || return 1
    t0=$(now)
    sleep "$seconds"
    b=$(cpu_of "$pid") || return 1
    xb=$(cpu_of "$xvfb_pid") || return 1
    t1=$(now)
    awk -v a="$a" -v b="$b" -v xa="$xa" -v xb="$xb" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
        -v p="$period_ms" 'BEGIN {
            t = t1 - t0; ticks = t * 1000 / p
            cpu = (b - a) / hz; x = (xb - xa) / hz
            printf "%.2f %.3f %.2f %.3f\n", cpu / t * 100, cpu * 1000 / ticks, x / t * 100, x * 1000 / ticks
        }'
}

# The lines: a short one, and one of 4,000 bytes, wider than the strip for the whole run.
for i in $(seq 80); do printf 'News item %02d: the quick brown fox jumps over a lazy dog. ' "$i"; done \
    | head -c 4000 >"$work/4000B.txt"
echo >>"$work/4000B.txt"
echo 'News: the quick brown fox jumps over a lazy dog.' >"$work/short.txt"

# The real speed: window shots a few seconds apart; the shift between two shots is the offset
# at which the columns of one match those of the other best, searched around the nominal
# distance. Prints the percentage of the nominal speed reached and the worst mismatch share.
cat >"$work/speed.py" <<'EOF_PY'
import subprocess, sys, time

window, nominal, total, interval = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])


def shot():
    t0 = time.monotonic()
    data = subprocess.run(['xwd', '-id', window, '-silent'], capture_output=True, check=True).stdout
    return (t0 + time.monotonic()) / 2, data


def columns(data):
    # Turned so that each row of the output is one column of the window.
    raw = subprocess.run(['convert', 'xwd:-', '-colorspace', 'gray', '-rotate', '90', '-depth', '8',
                          '-format', '%w %h\n', '-write', 'info:-', 'gray:-'],
                         input=data, capture_output=True, check=True).stdout
    head, _, body = raw.partition(b'\n')
    h, w = map(int, head.split())
    return [body[x * h:(x + 1) * h] for x in range(w)]


shots = []
start = time.monotonic()
while True:
    shots.append(shot())
    if time.monotonic() - start >= total:
        break
    time.sleep(max(0.0, start + len(shots) * interval - time.monotonic()))

cols = [(t, columns(d)) for t, d in shots]
moved, worst = 0, 0.0
for (ta, a), (tb, b) in zip(cols, cols[1:]):
    w = len(a)
    expect = nominal * (tb - ta)
    best, bestd = None, 0
    for d in range(max(1, int(expect * 0.5)), min(w - 200, int(expect * 1.5) + 2)):
        miss = sum(1 for x in range(10, w - 10 - d) if b[x] != a[x + d])
        if best is None or miss < best:
            best, bestd = miss, d
    worst = max(worst, (best or 0) / max(1, w - 20 - bestd))
    moved += bestd
elapsed = cols[-1][0] - cols[0][0]
print(f"{moved / elapsed / nominal * 100:.1f}% {worst:.3f}")
EOF_PY

# Real speed of the window whose tree line matches $1, or "-" when it cannot be measured.
real_speed() {
    local id out
    if ! command -v python3 >/dev/null || ! command -v xwd >/dev/null || ! command -v convert >/dev/null \
        || [ "$speed_seconds" = 0 ]; then
        echo "-"
        return
    fi
    id=$(xwininfo -root -tree 2>/dev/null | grep -F -- "$1" | awk '{ print $1 }' | head -n1)
    out=$(python3 "$work/speed.py" "$id" "$((step_px * 1000 / period_ms))" "$speed_seconds" 3 2>/dev/null) \
        || { echo "-"; return; }
    read -r pct miss <<<"$out"
    # Columns that match nowhere mean the shots did not show one moving text.
    awk -v m="$miss" 'BEGIN { exit !(m > 0.2) }' && pct="?"
    echo "$pct"
}

row() { printf '%-9s %-6s %-8s %10s %10s %10s %8s\n' "$@"; }

# run_ours LINE ROUND: one measurement of our program at $period_ms / $step_px, into $result
# ("cpu% ms/tick xvfb% xvfb_ms/tick"); false when there is none.
run_ours() {
    local name=$1 round=$2 out='' size
    result=
    mkdir -p "$work/ours"
    cp build/pimmsg "$work/ours/pimmsg"
    printf '%s\r\n' '[Pimmsg]' "SCRMODE=0" "SCRINTTIM=$period_ms" "SCRINTDOT=$step_px" "SCRLDELAY=0" \
        "ATRUN=1" "DISPBTN=0" '[TFormPimMain]' "PlaceShowCmd=1" "PlaceNormalPos.Left=0" \
        "PlaceNormalPos.Top=0" "PlaceNormalPos.Right=$strip_w" "PlaceNormalPos.Bottom=$ours_window_h" \
        >"$work/ours/pimmsg.INI"
    start_xvfb || return 1
    QT_QPA_PLATFORM=xcb "$work/ours/pimmsg" "$work/$name.txt" >"$work/ours.log" 2>&1 &
    app_pid=$!
    if out=$(measure "$app_pid"); then
        result=$out
        if [ "$round" = 1 ]; then
            size=$(window_size '("pimmsg"')
            [ -n "$size" ] && ours_panel="${size%x*}x$((${size#*x} - 10))"
            speed["ours $period_ms $name"]=$(real_speed '("pimmsg"')
        fi
    else
        echo "ours: the program ended early:" >&2
        tail -n 5 "$work/ours.log" >&2
    fi
    stop_pid "$app_pid"
    app_pid=
    stop_xvfb
    [ -n "$out" ]
}

# The peer: installed when missing and we are root; an instance number of its own, so that its
# lists live in files this run may remove.
tickr_note=
if ! command -v tickr >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "tickr is missing: installing the Debian package tickr for this benchmark" >&2
        apt-get install -y -o DPkg::Lock::Timeout=600 --no-install-recommends tickr >"$work/apt.log" 2>&1 \
            || tail -n 3 "$work/apt.log" >&2
    fi
fi
if ! command -v tickr >/dev/null 2>&1; then
    tickr_note="tickr is not installed (Debian package tickr; run as root to install it): no peer figures"
else
    [ -d "$tickr_dir" ] || { mkdir -p "$tickr_dir" && tickr_dir_made=1; }
    tickr_before=$(ls -A "$tickr_dir" 2>/dev/null)
    for n in $(seq 99 -1 1); do
        compgen -G "$tickr_dir/*[!0-9]$n" >/dev/null || { tickr_id=$n; break; }
    done
    [ -n "$tickr_id" ] || tickr_note="tickr: no free instance number in $tickr_dir: no peer figures"
fi

# run_tickr LINE ROUND: one measurement of the peer at $period_ms / $step_px, into $result.
run_tickr() {
    local name=$1 round=$2 out=
    result=
    start_xvfb || return 1
    # An empty list file keeps it from asking to import one; the text file given on the
    # command line is shown as it is.
    : >"$tickr_dir/tickr-url-list$tickr_id"
    tickr -instance-id="$tickr_id" -no-ui -delay="$period_ms" -shiftsize="$step_px" \
        -win_x=0 -win_y=0 -win_w="$strip_w" -win_h="$strip_h" -windec=n -disablepopups=y \
        -clock=n -rssrefresh=0 -pauseonmouseover=n "$work/$name.txt" >"$work/tickr.log" 2>&1 &
    app_pid=$!
    if out=$(measure "$app_pid"); then
        result=$out
        if [ "$round" = 1 ]; then
            tickr_size=$(window_size 'Tickr-')
            speed["tickr $period_ms $name"]=$(real_speed 'Tickr-')
        fi
    else
        out=
        tickr_note="tickr did not keep running: $(tail -n 2 "$work/tickr.log" | tr '\n' ' ')"
    fi
    stop_pid "$app_pid"
    app_pid=
    stop_xvfb
    [ -n "$out" ]
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

result=
declare -A ours_sum tickr_sum ours_own ours_x tickr_own tickr_x speed
ours_panel="?"
tickr_size=
echo "CPU per tick, ${seconds} s measured after ${warmup} s, $rounds rounds interleaved, each program alone on Xvfb 1280x800x24" >&2
for round in $(seq "$rounds"); do
    for setting in "${settings[@]}"; do
        read -r period_ms step_px <<<"$setting"
        for name in "${lines[@]}"; do
            key="$period_ms $name"
            echo "round $round: $period_ms ms / $step_px px, $name line" >&2
            # Programs in turn, starting with the other one each round.
            order=(ours tickr)
            ((round % 2 == 0)) && order=(tickr ours)
            for who in "${order[@]}"; do
                if [ "$who" = ours ]; then
                    if run_ours "$name" "$round"; then
                        read -r _ m _ xm <<<"$result"
                        ours_own[$key]+="$m "
                        ours_x[$key]+="$xm "
                        ours_sum[$key]+="$(awk -v a="$m" -v b="$xm" 'BEGIN { print a + b }') "
                    fi
                elif [ -n "$tickr_id" ] && [ -z "$tickr_note" ]; then
                    if run_tickr "$name" "$round"; then
                        read -r _ m _ xm <<<"$result"
                        tickr_own[$key]+="$m "
                        tickr_x[$key]+="$xm "
                        tickr_sum[$key]+="$(awk -v a="$m" -v b="$xm" 'BEGIN { print a + b }') "
                    fi
                fi
            done
        done
    done
done

echo "CPU per tick in ms (median of $rounds rounds; own = the program, X = its X server), ${seconds} s"
echo "measured after ${warmup} s, each program alone on Xvfb 1280x800x24; ours in mode 0, strip $ours_panel,"
echo "tickr's strip ${tickr_size:-?}"
echo
row setting line program "own" "X" "sum" "speed"
for setting in "${settings[@]}"; do
    read -r period_ms step_px <<<"$setting"
    for name in "${lines[@]}"; do
        key="$period_ms $name"
        o=$(median ${ours_own[$key]:-}) ox=$(median ${ours_x[$key]:-}) os=$(median ${ours_sum[$key]:-})
        row "$period_ms/$step_px" "$name" ours "$o" "$ox" "$os" "${speed["ours $key"]:--}"
        t=$(median ${tickr_own[$key]:-}) tx=$(median ${tickr_x[$key]:-}) ts=$(median ${tickr_sum[$key]:-})
        [ "$ts" = - ] || row "" "" tickr "$t" "$tx" "$ts" "${speed["tickr $key"]:--}"
    done
done
[ -n "$tickr_note" ] && echo "$tickr_note"

echo
echo "ratio ours / tickr of the sums (process + X server); target <= 0.50 in mode 0"
for setting in "${settings[@]}"; do
    read -r period_ms step_px <<<"$setting"
    for name in "${lines[@]}"; do
        key="$period_ms $name"
        os=$(median ${ours_sum[$key]:-}) ts=$(median ${tickr_sum[$key]:-})
        if [ "$os" = - ] || [ "$ts" = - ]; then
            printf '  %-7s %-6s not measured\n' "$period_ms/$step_px" "$name"
        else
            awk -v o="$os" -v t="$ts" -v s="$period_ms/$step_px" -v n="$name" 'BEGIN {
                r = o / t
                printf "  %-7s %-6s %.3f / %.3f = %.2f  %s\n", s, n, o, t, r, (r <= 0.5 ? "met" : "MISSED")
            }'
        fi
    done
done
if [ -n "$tickr_note" ]; then
    echo "without the peer, hold our figures against the floor of bench_engine (a bare Qt widget"
    echo "moving one cached label): build/bench/bench_engine under Xvfb"
fi
echo "our strip is 2 px higher than 23: the window's minimum height (35) gives a 25 px panel"
if [ "$speed_seconds" != 0 ]; then
    echo "speed (first round): distance moved between window shots over $speed_seconds s, against the nominal step / period"
fi
exit 0
