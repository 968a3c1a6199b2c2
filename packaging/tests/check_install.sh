#!/usr/bin/env bash
# Installs the built tree into a temporary root, as a distribution's packaging
# would, and checks the installed desktop files with the desktop's validators.
#   check_install.sh BUILD_DIR APP_ID
set -euo pipefail
source "$(dirname "$0")/checks.sh"
build=$1 id=$2

make_workdir
DESTDIR="$WORK/root" cmake --install "$build" --prefix /usr >"$WORK/install.log" 2>&1 ||
    fail "cmake --install failed:"$'\n'"$(cat "$WORK/install.log")"
check_installed_tree "$WORK/root/usr" "$id"

# A different prefix must move everything: no destination may be absolute.
cmake --install "$build" --prefix "$WORK/opt" >"$WORK/install-opt.log" 2>&1 ||
    fail "cmake --install --prefix failed:"$'\n'"$(cat "$WORK/install-opt.log")"
[ -x "$WORK/opt/bin/tarnwick" ] || fail "--prefix did not place bin/tarnwick under the prefix"
[ -s "$WORK/opt/share/applications/$id.desktop" ] ||
    fail "--prefix did not place the desktop entry under the prefix"
echo "PASS: installed tree of $id is valid"
