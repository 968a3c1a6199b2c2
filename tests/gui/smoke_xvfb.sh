#!/usr/bin/env bash
# Starts the real program on virtual X servers and checks what a user sees:
#   - on a large screen, a 1400x900 window titled "Tarnwick - Untitled" with
#     something drawn in it (the screenshot is kept);
#   - on smaller screens (1300x850, and a laptop's 1366x768), a window as
#     large as the screen;
#   - given one of Qt's own options and then a project file, that project open
#     (the window's title names it);
#   - given a file that does not load, the error box over an empty window.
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

# The id of the first window with exactly this title, or nothing.
window_titled() {
    { xwininfo -root -tree 2>/dev/null || true; } | awk -v title="\"$1\"" 'index($0, title) {print $1; exit}'
}

# Runs inside the virtual server's session: starts the program with the
# arguments given, waits for a window titled $title, checks its size and
# (with a screenshot path) that it was drawn, waits for $also if set.
inside() {
    local program=$1 title=$2 size=$3 shot=$4 also=$5
    shift 5
    local log pid window colours shown
    log=$(mktemp)
    QT_QPA_PLATFORM=xcb "$program" "$@" >"$log" 2>&1 &
    pid=$!
    for _ in $(seq 1 200); do
        window=$(window_titled "$title")
        if [ -n "$window" ] && { [ -z "$also" ] || [ -n "$(window_titled "$also")" ]; }; then
            break
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "FAIL: the program ended before showing its window:" >&2
            cat "$log" >&2
            return 1
        fi
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "FAIL: no window titled \"$title\" within 20 s; there are:" >&2
        xwininfo -root -tree | grep -F '"' >&2 || true
        kill "$pid"
        return 1
    fi
    if [ -n "$also" ] && [ -z "$(window_titled "$also")" ]; then
        echo "FAIL: no window titled \"$also\" beside \"$title\" within 20 s" >&2
        kill "$pid"
        return 1
    fi
    shown=$(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')

    if [ -n "$shot" ]; then
        # Mapped is not yet painted: shoot until the picture has content, or give up.
        colours=0
        for _ in $(seq 1 40); do
            # A window that is mapped but not yet drawn cannot be read either
            # ("Resource temporarily unavailable"): that is a retry, not a failure.
            if import -window "$window" "$shot" 2>/dev/null; then
                colours=$(identify -format '%k' "$shot")
                [ "$colours" -gt 16 ] && break
            fi
            sleep 0.5
        done
    fi
    kill -TERM "$pid"
    wait "$pid" || true

    echo "window \"$title\": $shown"
    if [ "$shown" != "$size" ]; then
        echo "FAIL: the window is $shown, not $size" >&2
        return 1
    fi
    if [ -n "$shot" ]; then
        if [ ! -s "$shot" ]; then
            echo "FAIL: the window could not be read within 20 s" >&2
            return 1
        fi
        echo "screenshot $shot: $(identify -format '%wx%h' "$shot"), $colours colours"
        if [ "$colours" -le 16 ]; then
            echo "FAIL: the screen looks blank ($colours colours)" >&2
            return 1
        fi
    fi
}

if [ -n "${inside_session:-}" ]; then
    shift 2
    inside "$program" "$@"
    exit
fi

# One virtual server per case, each on a display of its own, without a
# desktop's platform theme, as on a bare X server.
run_case() {
    local screen=$1
    shift
    env -u QT_QPA_PLATFORMTHEME -u QT_QPA_PLATFORM \
        xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 ${screen}x24" \
        bash "$0" --inside "$program" "$screenshot" "$@"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project="$work/smoke project.json"
printf '{ "projectName": "Smoke" }\n' >"$project"

run_case 1440x940 "Tarnwick - Untitled" 1400x900 "$screenshot" ""
run_case 1300x850 "Tarnwick - Untitled" 1300x850 "" ""
# The common laptop screen: the whole window, the fifth list group included,
# still fits on it.
run_case 1366x768 "Tarnwick - Untitled" 1366x768 "" ""
run_case 1440x940 "Tarnwick - Smoke - $project" 1400x900 "" "" -style windows "$project"
run_case 1440x940 "Tarnwick - Untitled" 1400x900 "" "错误" "$work/missing.json"
