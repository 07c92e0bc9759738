#!/usr/bin/env bash
# A followed message file deleted and made again every 0.2 s for a quarter of an hour, with the
# real program under Xvfb: it must say so at most once, open no box, keep its memory flat and end
# at once on SIGTERM. Then, with unsaved edits in the editor and the question about a change
# open, SIGTERM must end it at once too. Prints what it saw: the notices, the largest number of
# windows, the resident memory at the start, the middle and the end, the time each SIGTERM took.
#
#   tests/soak/follow.sh [--if-asked] PROGRAM      PIMMSG_SOAK_SECONDS: the length (default 900)
#
# From CTest (label "soak") it runs only when PIMMSG_SOAK_TEST=1; otherwise it is skipped.
if [ "${1:-}" = --if-asked ]; then
    shift
    [ "${PIMMSG_SOAK_TEST:-}" = 1 ] || { echo "soak_follow: skipped (set PIMMSG_SOAK_TEST=1)"; exit 77; }
fi
source "$(dirname "$0")/../e2e/lib/x11.bash"
x11_start --wm

SECONDS_TO_RUN=${PIMMSG_SOAK_SECONDS:-900}
mkdir -p "$WORK/msg"
MSG="$WORK/msg/news.txt"
printf 'first\r\n' >"$MSG"
printf '[Pimmsg]\r\nATRUN=1\r\nMSGFOLLOW=1\r\nMSGTXFL=%s\r\n' "$MSG" >"$INI"

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$APP_PID/status"; }
notices() { grep -c -e 'がなくなりました' -e 'を読めません' "$APP_LOG" || true; }

# sigterm: sends SIGTERM, waits for the end; TERM_MS is the milliseconds it took.
sigterm() {
    local start end
    start=$(date +%s%N)
    kill -s TERM "$APP_PID"
    wait_exit
    end=$(date +%s%N)
    [ "$STATUS" = 0 ] || fail "exit status $STATUS after SIGTERM"
    TERM_MS=$(((end - start) / 1000000))
}

start_app
wait_running on "the start"

# Deleted, missing for 0.1 s, made again with new text, there for 0.1 s; and again.
(
    n=0
    while :; do
        rm -f "$MSG"
        sleep 0.1
        n=$((n + 1))
        printf 'line %d\r\n' "$n" >"$MSG"
        sleep 0.1
    done
) &
FLAPPER=$!

sleep 5
rss_start=$(rss_kb)
rss_middle=
max_windows=0
end_at=$((SECONDS + SECONDS_TO_RUN))
middle_at=$((SECONDS + SECONDS_TO_RUN / 2))
while ((SECONDS < end_at)); do
    running "$APP_PID" || fail "the program ended"
    windows=$(visible_windows)
    ((windows <= max_windows)) || max_windows=$windows
    if [ -z "$rss_middle" ] && ((SECONDS >= middle_at)); then rss_middle=$(rss_kb); fi
    sleep 5
done
rss_end=$(rss_kb)
title_meanwhile=$(window_title "$APP_WINDOW")
end_child "$FLAPPER"
printf 'at rest\r\n' >"$MSG"
# The notice is over once the file has stayed back.
wait_until 15 "! LC_ALL=C.UTF-8 xprop -id $APP_WINDOW -notype _NET_WM_NAME | grep -q 'ﾒｯｾｰｼﾞﾌｧｲﾙ'" \
    || fail "the title still carries the notice: $(window_title "$APP_WINDOW")"
seen=$(notices)
sigterm
term_ms=$TERM_MS

echo "deleted and made again every 0.2 s for ${SECONDS_TO_RUN} s"
echo "  notices said:          $seen (at most 1)"
echo "  windows at most:       $max_windows (the main window alone: 1)"
echo "  title meanwhile:       $title_meanwhile"
echo "  resident memory (kB):  start $rss_start, middle ${rss_middle:-$rss_end}, end $rss_end"
echo "  SIGTERM to exit:       ${term_ms} ms"

# The question about a change, open over unsaved edits, when SIGTERM comes.
printf '[Pimmsg]\r\nATRUN=1\r\nMSGFOLLOW=1\r\nMSGTXFL=%s\r\n' "$MSG" >"$INI"
start_app
menu_key o 2
dialog=$(other_window)
read -r x y _ _ < <(window_rect "$dialog")
xdotool mousemove $((x + 100)) $((y + 150)) click 1
xdotool type --delay 20 'edit '
printf 'changed\r\n' >"$MSG"
wait_windows 3
printf 'changed again\r\n' >"$MSG"
sleep 1
windows=$(visible_windows)
sigterm
question_term_ms=$TERM_MS
echo "with the question open over unsaved edits and the file changed again"
echo "  windows:               $windows (main window, dialog, one question: 3)"
echo "  SIGTERM to exit:       ${question_term_ms} ms"

((seen <= 1)) || fail "$seen notices"
((max_windows == 1)) || fail "$max_windows windows at once"
((rss_end - rss_start < 10240)) || fail "memory grew from $rss_start kB to $rss_end kB"
((term_ms < 2000)) || fail "SIGTERM took $term_ms ms"
((windows == 3)) || fail "$windows windows with the question open"
((question_term_ms < 2000)) || fail "SIGTERM took $question_term_ms ms with the question open"
echo "PASS"
