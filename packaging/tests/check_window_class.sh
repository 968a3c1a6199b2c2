#!/usr/bin/env bash
# On X11 a desktop finds the menu entry (and so the icon) of a running window
# by the window's WM_CLASS, which must equal the entry's StartupWMClass. Qt
# derives that class at run time, so it is read from a real X server here.
#   check_window_class.sh BUILD_DIR APP_ID
set -euo pipefail
source "$(dirname "$0")/checks.sh"
build=$1 id=$2

need_tool Xvfb xvfb
need_tool xprop x11-utils
need_tool xwininfo x11-utils
make_workdir

DESTDIR="$WORK/root" cmake --install "$build" --prefix /usr >"$WORK/install.log" 2>&1 ||
    fail "cmake --install failed:"$'\n'"$(cat "$WORK/install.log")"
expected=$(desktop_value "$WORK/root/usr/share/applications/$id.desktop" StartupWMClass)
[ -n "$expected" ] || fail "the desktop entry has no StartupWMClass"

# Xvfb picks a free display itself and writes its number once it is ready,
# so runs beside other tests never share a display.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$WORK/display" 2>"$WORK/xvfb.log" &
start_process $!
wait_for "Xvfb to start" 10 test -s "$WORK/display"
DISPLAY=":$(cat "$WORK/display")"
export DISPLAY

QT_QPA_PLATFORM=xcb "$WORK/root/usr/bin/tarnwick" >"$WORK/run.log" 2>&1 &
app=$!
start_process "$app"

# The classes of every top-level window that the program has mapped.
window_classes() {
    local w
    for w in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
        if xprop -id "$w" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $app" &&
            xwininfo -id "$w" | grep -q 'Map State: IsViewable'; then
            xprop -id "$w" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p'
        fi
    done
}
has_window() { [ -n "$(window_classes)" ]; }
wait_for "the window to appear" 10 has_window
classes=$(window_classes | sort -u)
[ "$classes" = "$expected" ] ||
    fail "the window's WM_CLASS is '$classes', the entry expects '$expected'"
echo "PASS: the window's class $classes matches StartupWMClass"
