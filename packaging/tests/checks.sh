# Checks shared by the install and the package tests: both end with an
# installed tree under a temporary root and judge it the same way.
# shellcheck shell=bash

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need_tool() { # tool package
    command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (Debian package $2)"
}

# A temporary directory of this test run only, removed on exit together with
# every process the test started and recorded with start_process.
make_workdir() {
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-packaging.XXXXXX")
    STARTED_PIDS=()
    trap cleanup EXIT
}

start_process() { # pid
    STARTED_PIDS+=("$1")
}

cleanup() {
    local status=$? pid
    for pid in "${STARTED_PIDS[@]}"; do
        if kill -0 "$pid" 2>/dev/null; then
            kill -KILL "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$WORK"
    exit "$status"
}

# Polls a command every tenth of a second until it succeeds.
wait_for() { # description seconds command...
    local what=$1 tries=$(($2 * 10))
    shift 2
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "timed out waiting for $what"
        sleep 0.1
    done
}

# Width and height of a PNG, read from its IHDR chunk.
png_size() {
    local w h
    w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    echo "${w}x${h}"
}

# Runs a validator and fails when it fails or prints a line matching the
# pattern (its errors and warnings).
validate_clean() { # pattern command...
    local pattern=$1 out
    shift
    out=$("$@" 2>&1) || fail "$* failed:"$'\n'"$out"
    if grep -qE "$pattern" <<<"$out"; then
        fail "$* reports:"$'\n'"$out"
    fi
}

desktop_value() { # file key
    sed -n "s/^$2=//p" "$1"
}

# Checks the installed files of the application under the prefix directory
# given (e.g. ROOT/usr) against the desktop's own validators.
check_installed_tree() { # prefix app-id
    local prefix=$1 id=$2
    local exe=$prefix/bin/tarnwick
    local desktop=$prefix/share/applications/$id.desktop
    local metainfo=$prefix/share/metainfo/$id.metainfo.xml
    local icons=$prefix/share/icons/hicolor
    local size

    need_tool desktop-file-validate desktop-file-utils
    need_tool appstreamcli appstream

    [ -x "$exe" ] || fail "no executable at $exe"
    [ -x "$prefix/bin/tarnwick-cli" ] || fail "no executable at $prefix/bin/tarnwick-cli"
    # The manual pages must be valid for man(1): groff names every fault.
    need_tool groff groff-base
    for page in tarnwick tarnwick-cli; do
        local man=$prefix/share/man/man1/$page.1.gz
        [ -s "$man" ] || fail "missing manual page $man"
        validate_clean . sh -c 'gzip -dc "$1" | groff -man -Tutf8 -ww -z' sh "$man"
    done
    for f in "$desktop" "$metainfo" "$icons/scalable/apps/$id.svg" \
        "$prefix/share/doc/tarnwick/copyright"; do
        [ -s "$f" ] || fail "missing or empty: $f"
    done

    # desktop-file-validate prints nothing at all for an entry without errors,
    # warnings or hints; appstreamcli always prints a verdict line.
    validate_clean . desktop-file-validate "$desktop"
    validate_clean '^ *(E|W):' appstreamcli validate --no-net --explain "$metainfo"
    # Across the tree: the launchable names an installed desktop entry, the
    # metainfo sits where desktops look.
    validate_clean '^ *(E|W):' appstreamcli validate-tree --no-net "$prefix"

    # The entry must start the installed program and find the installed icon
    # by the one shared id; the validators accept any name for either.
    # The file a file manager hands over is the project to open.
    [ "$(desktop_value "$desktop" Exec)" = "tarnwick %f" ] || fail "Exec is not 'tarnwick %f'"
    [ "$(desktop_value "$desktop" Icon)" = "$id" ] || fail "Icon is not $id"
    # A project file is plain JSON: claiming that type would offer the
    # program for every JSON file, so the entry claims none ("Open with"
    # still reaches it).
    ! grep -q '^MimeType=' "$desktop" || fail "the entry claims file types"
    grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $id.desktop"
    grep -qF "<id>$id</id>" "$metainfo" || fail "the metainfo id is not $id"

    for size in 48 256; do
        local png=$icons/${size}x${size}/apps/$id.png
        [ -s "$png" ] || fail "missing icon $png"
        [ "$(png_size "$png")" = "${size}x${size}" ] ||
            fail "$png is $(png_size "$png"), not ${size}x${size}"
    done

    # Wayland compositors match the window to the entry by the name the
    # program announces; it is stored as UTF-16 text in the binary.
    local utf16
    utf16=$(sed 's/\./\\./g; s/\(\\\?.\)/\1\\x00/g' <<<"$id")
    LC_ALL=C grep -qaP "$utf16\\x00\\x00" "$exe" ||
        fail "the program does not announce the desktop file name $id"
}
