#!/usr/bin/env bash
# The display's CPU cost per tick, on a strip 1280 px wide, next to the least that moving the
# pixels costs and next to the peer ticker tickr: each program alone on its own Xvfb, at two
# settings (10 ms / 1 px and 20 ms / 2 px) and with two lines (a short one and one of 4,000
# bytes). The CPU time (all threads, as the scheduler counts it) of the program and of its X server
# is read from /proc over a window after a warm-up, as milliseconds per tick (of the nominal period).
#
# The programs:
#   limit  bench/xcblimit.c, a bare XCB program: per tick one CopyArea that shifts the window's
#          own pixels, one CopyArea of the new column from a pixmap of the text rendered once,
#          one flush, on absolute deadlines; built here with cc (libxcb1-dev is installed when
#          missing and we are root)
#   floor  bench/qtfloor.cpp, a bare Qt widget that scrolls its pixels with QWidget::scroll and
#          paints the new column from a pixmap, with QT_XCB_NO_MITSHM=1 (as our program runs)
#   m0-m4  our program in modes 0 to 4, no pause between lines
#   b0-b4  with --baseline PATH, another build of it (an older one, say) in modes 0 to 4
#   tickr  Debian's tickr, installed when missing and we are root
# The rounds interleave the programs cell by cell, starting each round with another one, so
# that a slow spell of the machine weighs on all alike; the median of the rounds is shown, with
# the ratios of the sums (process + X server) to the limit and to tickr, beside the targets.
#
# In the first round the real speed of each is also taken from shots of its window a few
# seconds apart, against the nominal step / period (needs python3, xwd and ImageMagick).
#
#   tools/bench-peer.sh [--quick] [--seconds S] [--warmup S] [--tickr-warmup S] [--rounds R]
#                       [--speed-seconds S] [--programs "limit floor m0 ..."] [--baseline PATH]
#
# --seconds: length of the measured window (default 12); --warmup: time before it (default 3);
# --tickr-warmup: tickr's (default 14: it lets its text in from the right edge, at 100 px/s it
# covers the strip after 13 s); --rounds: rounds of every cell (default 3); --speed-seconds:
# length of the speed run (default 12, 0 skips it); --programs: which to run, in this order;
# --baseline: the executable that b0-b4 run (they are added after m0-m4 unless --programs names
# them).
# --quick, for one's own iterations: 4 s after 2 s, one round, no speed run (figures within
# some 10 %). Exits 0 unless our program cannot be built.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

seconds=12
warmup=3
tickr_warmup=14
rounds=3
speed_seconds=12
programs="limit floor m0 m1 m2 m3 m4 tickr"
programs_given=0
baseline=
while [ $# -gt 0 ]; do
    case "$1" in
    --quick) seconds=4; warmup=2; rounds=1; speed_seconds=0; shift ;;
    --seconds) seconds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --tickr-warmup) tickr_warmup=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --speed-seconds) speed_seconds=$2; shift 2 ;;
    --programs) programs=$2; programs_given=1; shift 2 ;;
    --baseline) baseline=$(realpath "$2") || exit 2; shift 2 ;;
    *) echo "usage: $0 [--quick] [--seconds S] [--warmup S] [--tickr-warmup S] [--rounds R] [--speed-seconds S] [--programs LIST] [--baseline PATH]" >&2; exit 2 ;;
    esac
done
if [ -n "$baseline" ] && [ "$programs_given" = 0 ]; then
    programs=${programs/m4/m4 b0 b1 b2 b3 b4}
fi
read -r -a programs <<<"$programs"

# The settings, "period_ms step_px", and the lines, by name.
settings=("10 1" "20 2")
lines=(short 4000B)
period_ms=10
step_px=1
strip_w=1280
strip_h=23
# Our window is the panel plus 10 px with the button bar hidden (frame = window - 6, panel =
# frame - 4), so a 23 px panel needs a 33 px window; the window is at least 35 px high, which
# gives a 25 px panel: the limit and the floor get the same strip.
ours_window_h=35
ours_panel_h=25

if [ ! -x build/pimmsg ] || [ ! -x build/bench/qtfloor ]; then
    echo "building build/pimmsg and build/bench/qtfloor" >&2
    if [ ! -f build/CMakeCache.txt ]; then
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIMMSG_BENCH=ON >/dev/null || exit 1
    fi
    cmake --build build --target pimmsg >&2 || exit 1
    cmake --build build --target qtfloor >&2 || echo "qtfloor could not be built: no floor figures" >&2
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

# The CPU time of a process and all its threads, in nanoseconds: the scheduler's own count
# (schedstat), not the clock-tick sampling of /proc/PID/stat, which is too coarse for a few
# seconds of ticks that cost a tenth of a millisecond each. A thread that ended is not counted.
cpu_of() {
    [ -d "/proc/$1/task" ] || return 1
    cat "/proc/$1/task/"*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%d\n", sum }'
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
    xwininfo -root -tree 2>/dev/null | grep -F -- "$1" | grep -v " 1x1+" | grep -oE '[0-9]+x[0-9]+\+' | head -n1 | tr -d '+'
}

# Waits $2 seconds, then measures the program $1 and the X server over the window. Prints
# "cpu% ms/tick xvfb% xvfb_ms/tick" or fails when the program ended.
measure() {
    local pid=$1 a b xa xb t0 t1
    sleep "$2"
    a=$(cpu_of "$pid") || return 1
    xa=$(cpu_of "$xvfb_pid") || return 1
    t0=$(now)
    sleep "$seconds"
    b=$(cpu_of "$pid") || return 1
    xb=$(cpu_of "$xvfb_pid") || return 1
    t1=$(now)
    awk -v a="$a" -v b="$b" -v xa="$xa" -v xb="$xb" -v t0="$t0" -v t1="$t1" \
        -v p="$period_ms" 'BEGIN {
            t = t1 - t0; ticks = t * 1000 / p
            cpu = (b - a) / 1e9; x = (xb - xa) / 1e9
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

row() { printf '%-7s %-6s %-7s %8s %8s %8s %8s %8s %7s\n' "$@"; }

# The limit program, built here: it needs only libxcb's headers.
limit_note=
build_limit() {
    if [ ! -f /usr/include/xcb/xcb.h ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "libxcb's headers are missing: installing libxcb1-dev for the limit program" >&2
        apt-get install -y -o DPkg::Lock::Timeout=600 --no-install-recommends libxcb1-dev \
            >"$work/apt-xcb.log" 2>&1 || tail -n 3 "$work/apt-xcb.log" >&2
    fi
    cc -O2 -std=c11 -o "$work/xcblimit" bench/xcblimit.c -lxcb >"$work/cc.log" 2>&1 \
        || limit_note="the limit program could not be built ($(head -n1 "$work/cc.log")): no limit figures"
}

# The command line of program $1 for line $2, in $cmd, with its window's name in $title and
# its warm-up in $wait; false when the program cannot run here.
declare -a cmd
command_for() {
    local who=$1 name=$2
    wait=$warmup
    case "$who" in
    limit)
        [ -z "$limit_note" ] || return 1
        cmd=(env "$work/xcblimit" "$period_ms" "$step_px" "$strip_w" "$ours_panel_h" "$work/$name.txt")
        title='"xcblimit"'
        ;;
    floor)
        [ -x build/bench/qtfloor ] || return 1
        cmd=(env QT_QPA_PLATFORM=xcb QT_XCB_NO_MITSHM=1 build/bench/qtfloor "$period_ms" "$step_px"
            "$strip_w" "$ours_panel_h" "$work/$name.txt")
        title='"qtfloor"'
        ;;
    [mb][0-4])
        local exe=build/pimmsg folder=$work/ours
        if [ "${who:0:1}" = b ]; then
            [ -x "$baseline" ] || return 1
            exe=$baseline folder=$work/baseline
        fi
        mkdir -p "$folder"
        cp "$exe" "$folder/pimmsg"
        printf '%s\r\n' '[Pimmsg]' "SCRMODE=${who:1}" "SCRINTTIM=$period_ms" "SCRINTDOT=$step_px" \
            "SCRLDELAY=0" "ATRUN=1" "DISPBTN=0" '[TFormPimMain]' "PlaceShowCmd=1" "PlaceNormalPos.Left=0" \
            "PlaceNormalPos.Top=0" "PlaceNormalPos.Right=$strip_w" "PlaceNormalPos.Bottom=$ours_window_h" \
            >"$folder/pimmsg.INI"
        cmd=(env QT_QPA_PLATFORM=xcb "$folder/pimmsg" "$work/$name.txt")
        title='("pimmsg"'
        ;;
    tickr)
        [ -n "$tickr_id" ] && [ -z "$tickr_note" ] || return 1
        # An empty list file keeps it from asking to import one; the text file given on the
        # command line is shown as it is.
        : >"$tickr_dir/tickr-url-list$tickr_id"
        cmd=(tickr -instance-id="$tickr_id" -no-ui -delay="$period_ms" -shiftsize="$step_px"
            -win_x=0 -win_y=0 -win_w="$strip_w" -win_h="$strip_h" -windec=n -disablepopups=y
            -clock=n -rssrefresh=0 -pauseonmouseover=n "$work/$name.txt")
        title='Tickr-'
        wait=$tickr_warmup
        ;;
    *) return 1 ;;
    esac
}

# run_program WHO LINE ROUND: one measurement at $period_ms / $step_px, into $result
# ("cpu% ms/tick xvfb% xvfb_ms/tick"); false when there is none.
run_program() {
    local who=$1 name=$2 round=$3 out='' size
    result=
    command_for "$who" "$name" || return 1
    start_xvfb || return 1
    "${cmd[@]}" >"$work/$who.log" 2>&1 &
    app_pid=$!
    if out=$(measure "$app_pid" "$wait"); then
        result=$out
        if [ "$round" = 1 ]; then
            size=$(window_size "$title")
            [ -n "$size" ] && strip["$who"]=$size
            speed["$who $period_ms $name"]=$(real_speed "$title")
        fi
    else
        echo "$who: the program ended early:" >&2
        tail -n 5 "$work/$who.log" >&2
        [ "$who" = tickr ] && tickr_note="tickr did not keep running: $(tail -n 2 "$work/tickr.log" | tr '\n' ' ')"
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

case " ${programs[*]} " in *" limit "*) build_limit ;; esac

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

result=
declare -A own xsrv sum speed strip
echo "CPU per tick, ${seconds} s measured after ${warmup} s (tickr ${tickr_warmup} s), $rounds rounds interleaved, each program alone on Xvfb 1280x800x24" >&2
n=${#programs[@]}
for round in $(seq "$rounds"); do
    for setting in "${settings[@]}"; do
        read -r period_ms step_px <<<"$setting"
        for name in "${lines[@]}"; do
            echo "round $round: $period_ms ms / $step_px px, $name line" >&2
            # The programs in turn, each round starting one further along.
            for i in $(seq 0 $((n - 1))); do
                who=${programs[$(((i + round - 1) % n))]}
                key="$who $period_ms $name"
                if run_program "$who" "$name" "$round"; then
                    read -r _ m _ xm <<<"$result"
                    own[$key]+="$m "
                    xsrv[$key]+="$xm "
                    sum[$key]+="$(awk -v a="$m" -v b="$xm" 'BEGIN { printf "%.3f", a + b }') "
                fi
            done
        done
    done
done

echo "CPU per tick in ms (median of $rounds rounds; own = the program, X = its X server, sum = both),"
echo "${seconds} s measured after ${warmup} s (tickr ${tickr_warmup} s), each program alone on Xvfb 1280x800x24;"
echo "limit = bench/xcblimit.c, floor = bench/qtfloor.cpp (bare Qt, QT_XCB_NO_MITSHM=1), m0-m4 = pimmsg"
[ -n "$baseline" ] && echo "(b0-b4 = $baseline, in the same modes)"
echo "in modes 0-4; strips:$(for who in "${programs[@]}"; do printf ' %s %s' "$who" "${strip[$who]:-?}"; done)"
echo
row setting line program own X sum "x limit" "x tickr" speed
for setting in "${settings[@]}"; do
    read -r period_ms step_px <<<"$setting"
    for name in "${lines[@]}"; do
        label="$period_ms/$step_px" line=$name
        ls=$(median ${sum["limit $period_ms $name"]:-}) ts=$(median ${sum["tickr $period_ms $name"]:-})
        for who in "${programs[@]}"; do
            key="$who $period_ms $name"
            s=$(median ${sum[$key]:-})
            [ "$s" = - ] && continue
            rl=$(awk -v s="$s" -v l="$ls" 'BEGIN { if (l == "-" || l <= 0) print "-"; else printf "%.2f", s / l }')
            rt=$(awk -v s="$s" -v t="$ts" 'BEGIN { if (t == "-" || t <= 0) print "-"; else printf "%.2f", s / t }')
            row "$label" "$line" "$who" "$(median ${own[$key]:-})" "$(median ${xsrv[$key]:-})" "$s" "$rl" "$rt" \
                "${speed[$key]:--}"
            label="" line=""
        done
    done
done
[ -n "$limit_note" ] && echo "$limit_note"
[ -n "$tickr_note" ] && echo "$tickr_note"

echo
echo "targets, on the sums: mode 0 <= 1.5 x limit, every mode <= 2 x limit, every mode <= 0.35 x tickr"
missed=0 checked=0
for setting in "${settings[@]}"; do
    read -r period_ms step_px <<<"$setting"
    for name in "${lines[@]}"; do
        ls=$(median ${sum["limit $period_ms $name"]:-}) ts=$(median ${sum["tickr $period_ms $name"]:-})
        for who in "${programs[@]}"; do
            case "$who" in m[0-4]) ;; *) continue ;; esac
            s=$(median ${sum["$who $period_ms $name"]:-})
            [ "$s" = - ] && continue
            out=$(awk -v s="$s" -v l="$ls" -v t="$ts" -v w="$who" -v c="$period_ms/$step_px $name" 'BEGIN {
                lim = (w == "m0") ? 1.5 : 2; bad = 0; msg = ""
                if (l != "-" && l > 0) { r = s / l; msg = msg sprintf("%.2f x limit (<= %.1f)", r, lim); if (r > lim) { bad = 1; msg = msg " MISSED" } }
                if (t != "-" && t > 0) { r = s / t; msg = msg sprintf("  %.2f x tickr (<= 0.35)", r); if (r > 0.35) { bad = 1; msg = msg " MISSED" } }
                printf "  %-11s %-3s %s\n", c, w, msg; exit bad }') || missed=$((missed + 1))
            checked=$((checked + 1))
            echo "$out"
        done
    done
done
echo "$checked cells checked, $missed with a target missed"
echo "our strip is 2 px higher than 23: the window's minimum height (35) gives a 25 px panel; the"
echo "limit and the floor draw the same 1280x25 strip"
if [ "$speed_seconds" != 0 ]; then
    echo "speed (first round): distance moved between window shots over $speed_seconds s, against the nominal step / period"
fi
exit 0
