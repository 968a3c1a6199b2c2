#!/usr/bin/env bash
# Starts the real program on a virtual X server, waits for its window, takes a
# screenshot of the window and checks that something was drawn, then ends it.
#   smoke_xvfb.sh <tarnwick executable> <screenshot.png>
# Exit code 77 (skipped) only when the X tools themselves are missing.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    inside_session=1
    shift
fi
program=$1
screenshot=$2

for tool in xvfb-run xauth xwininfo import identify; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed" >&2
        exit 77
    fi
done

# Runs inside the virtual server's session.
inside() {
    local program=$1 screenshot=$2 log pid window colours size
    log=$(mktemp)
    QT_QPA_PLATFORM=xcb "$program" >"$log" 2>&1 &
    pid=$!
    for _ in $(seq 1 200); do
        if xwininfo -root -tree 2>/dev/null | grep -q '"Tarnwick - Untitled"'; then
            break
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "FAIL: the program ended before showing its window:" >&2
            cat "$log" >&2
            return 1
        fi
        sleep 0.1
    done
    if ! xwininfo -root -tree | grep -q '"Tarnwick - Untitled"'; then
        echo "FAIL: no window titled \"Tarnwick - Untitled\" within 20 s" >&2
        kill "$pid"
        return 1
    fi
    window=$(xwininfo -root -tree | grep '"Tarnwick - Untitled"' | awk '{print $1}' | head -n 1)
    # Mapped is not yet painted: shoot until the picture has content, or give up.
    colours=0
    for _ in $(seq 1 40); do
        # A window that is mapped but not yet drawn cannot be read either
        # ("Resource temporarily unavailable"): that is a retry, not a failure.
        if import -window "$window" "$screenshot" 2>/dev/null; then
            colours=$(identify -format '%k' "$screenshot")
            [ "$colours" -gt 16 ] && break
        fi
        sleep 0.5
    done
    kill -TERM "$pid"
    wait "$pid" || true

    if [ ! -s "$screenshot" ]; then
        echo "FAIL: the window could not be read within 20 s" >&2
        return 1
    fi
    size=$(identify -format '%wx%h' "$screenshot")
    echo "screenshot $screenshot: $size, $colours colours"
    if [ "$size" != 1400x900 ]; then
        echo "FAIL: the window is $size, not 1400x900" >&2
        return 1
    fi
    if [ "$colours" -le 16 ]; then
        echo "FAIL: the screen looks blank ($colours colours)" >&2
        return 1
    fi
}

if [ -n "${inside_session:-}" ]; then
    inside "$program" "$screenshot"
else
    # Without a desktop's platform theme, as on a bare X server.
    env -u QT_QPA_PLATFORMTHEME -u QT_QPA_PLATFORM \
        xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1440x940x24" bash "$0" --inside "$program" "$screenshot"
fi
