#!/usr/bin/env bash
# A feed's headlines in the real program, from a feed server of the test's own on the loopback
# address: shown once fetched; shown again at the next start from the cache while the server is
# gone; and a changed feed taken after the line on display is finished. A headline is known by
# its picture: the line revealed whole in mode 2 stands where the first line of a message file
# holding that text stands after a reset, pixel for pixel. The pictures go to the README.
source "$(dirname "$0")/lib/x11.bash"
FEEDSERVER=${PIMMSG_FEEDSERVER:?the feed server}
x11_start --wm

# The feed cache in the test's own folder; the server is reached directly, never by a proxy.
export XDG_CACHE_HOME=$WORK/cache
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export no_proxy=127.0.0.1,localhost

FIRST='速報: 見出し Alpha'
SECOND='続報: 見出し Beta'
FEED=$WORK/feed.xml

# write_feed TITLE: an RSS 2.0 feed of one item.
write_feed() {
    cat >"$FEED.new" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>Test feed</title><link>http://127.0.0.1/</link>
<description>pimmsg test</description>
<item><title>$1</title><link>http://127.0.0.1/item</link></item>
</channel></rss>
EOF
    mv "$FEED.new" "$FEED"
}

# start_server [PORT]: SERVER_PID, SERVER_LOG and PORT set once it listens.
start_server() {
    SERVER_LOG=$WORK/server.log
    "$FEEDSERVER" "$FEED" "${1:-0}" >"$SERVER_LOG" 2>&1 &
    SERVER_PID=$!
    wait_until 5 "[ -s '$SERVER_LOG' ]" || fail "the feed server did not start"
    PORT=$(head -n 1 "$SERVER_LOG")
    [[ $PORT =~ ^[0-9]+$ ]] || fail "the feed server said '$PORT'"
}

# panel_rect: "X Y W H" of the message panel on the screen (as in modes.sh).
panel_rect() {
    local x y w h
    read -r x y w h < <(window_geometry)
    echo $((x + 5)) $((y + 34)) $((w - 3 - 25 - 3 - 4 - 2)) $((h - 29 - 6 - 4 - 2))
}

# still_shot OUT: a picture of the panel once two in a row are the same.
still_shot() {
    local px py pw ph tries
    read -r px py pw ph < <(panel_rect)
    shot "$1" "$px" "$py" "$pw" "$ph"
    for tries in $(seq 50); do
        sleep 0.1
        shot "$WORK/still.png" "$px" "$py" "$pw" "$ph"
        [ "$("$XSHOT" diff "$1" "$WORK/still.png")" != 0 ] || return 0
        mv "$WORK/still.png" "$1"
    done
    fail "the panel did not stand still"
}

# reference TEXT OUT: the panel with TEXT as the first line of a message file, after a reset.
reference() {
    printf '%s\n' "$1" >"$WORK/app/line.txt"
    printf '[Pimmsg]\r\nSCRMODE=0\r\nATRUN=0\r\nMSGTXENC=2\r\n' >"$INI"
    start_app "$WORK/app/line.txt"
    still_shot "$2"
    stop_app TERM
    [ "$STATUS" = 0 ] || fail "reference: exit status $STATUS"
}

# wait_shown REF WHAT: waits (at most 20 s) until the panel shows the picture REF.
wait_shown() {
    local px py pw ph deadline=$((SECONDS + 20))
    read -r px py pw ph < <(panel_rect)
    while ((SECONDS < deadline)); do
        shot "$WORK/now.png" "$px" "$py" "$pw" "$ph"
        [ "$("$XSHOT" diff "$1" "$WORK/now.png")" != 0 ] || return 0
        running "$APP_PID" || fail "$2: the program ended"
        sleep 0.1
    done
    fail "$2: waited 20 s for the headline on the panel"
}

# start_ticker: the program showing the feeds alone in mode 2, each line revealed in place and
# standing for a second.
start_ticker() {
    printf '[Pimmsg]\r\nSCRMODE=2\r\nSCRINTTIM=100\r\nSCRLDELAY=1\r\nATRUN=1\r\nMSGSRC=1\r\nFEEDURLS=http://127.0.0.1:%s/feed.xml\r\n' \
        "$PORT" >"$INI"
    start_app
}

reference "$FIRST" "$WORK/first.png"
reference "$SECOND" "$WORK/second.png"
[ "$("$XSHOT" diff "$WORK/first.png" "$WORK/second.png")" != 0 ] || fail "the two headlines look alike"

# Fetched: the headline comes once the server has answered.
write_feed "$FIRST"
start_server
start_ticker
wait_until 10 "grep -q '^GET /feed.xml ' '$SERVER_LOG'" || fail "the program did not fetch the feed"
wait_shown "$WORK/first.png" "fetched"
stop_app TERM
[ "$STATUS" = 0 ] || fail "fetched: exit status $STATUS"
ls "$XDG_CACHE_HOME/pimmsg/feeds/" | grep -q . || fail "nothing in the feed cache"

# The server gone: the next start shows the last headlines from the cache; the failed fetch is
# said on standard error, not in a box.
end_child "$SERVER_PID"
start_ticker
wait_shown "$WORK/first.png" "from the cache"
sleep 1
[ "$(visible_windows)" = 1 ] || fail "from the cache: a box opened"
stop_app TERM
[ "$STATUS" = 0 ] || fail "from the cache: exit status $STATUS"
said=$(grep -F "127.0.0.1:$PORT/feed.xml" "$APP_LOG" || true)
[ "$(printf '%s' "$said" | grep -c .)" = 1 ] || fail "from the cache: the failure said as '$said'"
echo "from the cache; the program said: $said"

# The feed changed: the cached headline first, finished, then the new one.
write_feed "$SECOND"
start_server "$PORT"
start_ticker
wait_shown "$WORK/first.png" "changed, before the fetch"
wait_shown "$WORK/second.png" "changed"
wait_until 5 "grep -q '^GET /feed.xml ' '$SERVER_LOG'" || fail "the program did not fetch again"
if [ -n "${PIMMSG_SHOTS:-}" ]; then
    mkdir -p "$PIMMSG_SHOTS"
    read -r x y w h < <(window_geometry)
    shot "$PIMMSG_SHOTS/feeds.png" "$x" "$y" "$w" "$h"
    # The dialog's page "ﾌｨｰﾄﾞ", the last one, with the feed's status.
    menu_key o 2
    for page in 1 2 3 4 5; do xdotool key ctrl+Tab; done
    sleep 0.3 # the page paints after the switch
    read -r dx dy dw dh < <(window_rect "$(other_window)")
    shot "$PIMMSG_SHOTS/settings-page-6.png" "$dx" "$dy" "$dw" "$dh"
    xdotool key Escape
    wait_windows 1
fi
stop_app TERM
[ "$STATUS" = 0 ] || fail "changed: exit status $STATUS"
echo "feeds: ok"
