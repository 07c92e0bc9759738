#!/usr/bin/env bash
# Tries the README's run command where no display answers, and shows what it showed: starts
# tools/run.sh in the background with a DISPLAY that is set but unreachable, waits for the
# ticker's window in the virtual X server that run.sh then starts, takes a screenshot of that
# server as OUT.png (default ticker.png) with the command that run.sh named for it, ends run.sh
# with SIGTERM and checks its status 0 and that nothing it printed warned of a missing
# runtime folder.
#
#   tools/try-run.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-ticker.png}")
fail() { echo "try-run: $*" >&2; exit 1; }

tools/setup.sh run

unused=4242
while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ]; do unused=$((unused + 1)); done
log=$(mktemp)
env -u WAYLAND_DISPLAY DISPLAY=":$unused" tools/run.sh >"$log" 2>&1 &
run=$!
trap 'kill -TERM "$run" 2>/dev/null || true; rm -f "$log"' EXIT

# The build comes first; then the one line that names the server and how to see it.
deadline=$((SECONDS + 1800))
until line=$(grep -m 1 '^No display answers' "$log"); do
    kill -0 "$run" 2>/dev/null || fail "run.sh ended before its virtual server came up: $(tail -n 20 "$log")"
    ((SECONDS < deadline)) || fail "no virtual server after 30 minutes: $(tail -n 20 "$log")"
    sleep 0.5
done
echo "run.sh said: $line"
display=$(sed -n 's/.* DISPLAY=\(:[0-9]*\) .*/\1/p' <<<"$line")
auth=$(sed -n 's/.* XAUTHORITY=\([^ ]*\) .*/\1/p' <<<"$line")
[ -n "$display" ] && [ -n "$auth" ] || fail "no display or cookie file in: $line"
export DISPLAY=$display XAUTHORITY=$auth
# The screenshot command as a newcomer would copy it: the words between "To see it:" and the
# PNG's name, which gets ours.
read -ra see <<<"$(sed -n 's/.*To see it: \(.*\) ticker\.png (a PNG.*/\1/p' <<<"$line")"
((${#see[@]})) || fail "no screenshot command in: $line"

deadline=$((SECONDS + 30))
until window=$(LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | grep -m 1 '("pimmsg" "pimmsg")'); do
    kill -0 "$run" 2>/dev/null || fail "run.sh ended before the window appeared: $(tail -n 20 "$log")"
    ((SECONDS < deadline)) || fail "no ticker window on $display after 30 s"
    sleep 0.1
done
sleep 2 # a little of the first line on the screen
rm -f "$out"
shot_log=$(env "${see[@]}" "$out" 2>&1) || fail "the screenshot command failed: $shot_log"
[ "$(head -c 8 "$out" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$out is no PNG"
[ -z "$shot_log" ] || fail "the screenshot command said: $shot_log"

kill -TERM "$run"
status=0
wait "$run" || status=$?
[ "$status" = 0 ] || fail "run.sh ended with status $status after SIGTERM: $(tail -n 5 "$log")"
! grep -i 'XDG_RUNTIME_DIR' "$log" | grep -v '^No display answers' || fail "a start without a runtime folder"
echo "try-run: the ticker showed on $display:$(sed 's/^ *[0-9a-fx]* //' <<<"$window");" \
    "screenshot $out; SIGTERM ended run.sh with status 0"
