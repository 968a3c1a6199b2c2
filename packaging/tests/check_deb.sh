#!/usr/bin/env bash
# Builds the Debian package from the build tree, reads its control data,
# unpacks it into a temporary root and runs the program found there.
#   check_deb.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
source "$(dirname "$0")/checks.sh"
build=$1 id=$2 version=$3

need_tool dpkg-deb dpkg
need_tool dpkg-shlibdeps dpkg-dev
make_workdir

# The package directory (and CPack's staging area inside it) is this run's own.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 ||
    fail "cpack failed:"$'\n'"$(cat "$WORK/cpack.log")"
deb=$WORK/pkg/tarnwick_${version}_$(dpkg --print-architecture).deb
[ -s "$deb" ] || fail "no $deb; cpack made: $(ls "$WORK/pkg")"

dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
# The package names of a relation field, one a line, alternatives included.
names() { tr ',|' '\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | sort -u; }

[ "$(field Package)" = tarnwick ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
depends=$(field Depends | names)
# libqt5gui5 is what dpkg-shlibdeps finds on a desktop install; the GLES
# variant provides the same library and may be named as the alternative.
for pkg in libc6 libqt5core5a libqt5gui5 libqt5widgets5 cmake make pkgconf qttranslations5-l10n; do
    grep -qx "$pkg" <<<"$depends" || fail "Depends lacks $pkg: $(field Depends)"
done
recommends=$(field Recommends | names)
for pkg in gcc ccache; do
    grep -qx "$pkg" <<<"$recommends" || fail "Recommends lacks $pkg: $(field Recommends)"
done

root=$WORK/root
dpkg-deb -x "$deb" "$root"
check_installed_tree "$root/usr" "$id"
# A run path into the build tree would let the program start here and fail
# on every other machine.
if readelf -d "$root/usr/bin/tarnwick" | grep -qE 'R(UN)?PATH'; then
    fail "the packaged program carries a run path: $(readelf -d "$root/usr/bin/tarnwick" | grep -E 'R(UN)?PATH')"
fi

# The package must hold a program that starts and keeps running, not only files.
QT_QPA_PLATFORM=offscreen "$root/usr/bin/tarnwick" >"$WORK/run.log" 2>&1 &
app=$!
start_process "$app"
sleep 2
kill -0 "$app" 2>/dev/null ||
    fail "the unpacked tarnwick ended within 2 s:"$'\n'"$(cat "$WORK/run.log")"
kill -TERM "$app"
status=0
wait "$app" || status=$?
[ "$status" -eq 143 ] || fail "tarnwick did not end by SIGTERM (status $status)"
! kill -0 "$app" 2>/dev/null || fail "tarnwick is still running"

# The command line needs no display: it runs in an environment that names none
# and links no graphical library. A small project is generated, checked and
# built with the tools the package depends on.
cli=$root/usr/bin/tarnwick-cli
if readelf -d "$cli" | grep -E 'NEEDED.*lib(Qt5(Gui|Widgets)|X11|xcb|wayland)'; then
    fail "tarnwick-cli links a graphical library"
fi
bare() { env -i PATH=/usr/bin:/bin HOME="$WORK" "$@"; }
[ "$(bare "$cli" --version)" = "tarnwick-cli $version" ] ||
    fail "tarnwick-cli --version printed: $(bare "$cli" --version 2>&1)"
project=$WORK/project
mkdir -p "$project"
printf 'int main(void) { return 0; }\n' >"$project/main.c"
printf '{"projectName": "demo", "compilerPath": "gcc", "outputDir": "./bin",
  "virtualDirs": {"src": {"name": "src", "files": ["%s/main.c"]}}}\n' "$project" >"$project/demo.json"
for command in generate check build; do
    bare "$cli" "$command" "$project/demo.json" >"$WORK/cli-$command.log" 2>&1 ||
        fail "tarnwick-cli $command failed:"$'\n'"$(cat "$WORK/cli-$command.log")"
done
[ -x "$project/bin/demo" ] || fail "tarnwick-cli build made no program"
echo "PASS: $(basename "$deb") installs a valid, runnable tarnwick and tarnwick-cli"
