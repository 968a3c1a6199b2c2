# Shared by the set-up commands: package installation and the build folder.
# shellcheck shell=bash

TARNWICK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian packages given that are not installed yet.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Missing packages: ${missing[*]} (not root and no sudo: install them and run again)" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    # A desktop that updates itself holds apt's locks now and then: wait for
    # them (up to ten minutes) instead of failing at once. apt-get install
    # waits by itself; update does not wait for the lock of its lists, so it
    # is tried again while another apt holds that.
    local wait_for_lock=(-o DPkg::Lock::Timeout=600) deadline=$((SECONDS + 600)) log
    until log=$("${sudo[@]}" apt-get "${wait_for_lock[@]}" update -q 2>&1); do
        if ! grep -q 'Could not get lock' <<<"$log" || [ "$SECONDS" -ge "$deadline" ]; then
            printf '%s\n' "$log" >&2
            return 1
        fi
        echo "Waiting for another apt to finish..."
        sleep 5
    done
    printf '%s\n' "$log"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait_for_lock[@]}" install -y -q \
        --no-install-recommends "${missing[@]}"
}

# What building and running the program needs.
BUILD_PACKAGES=(cmake make g++ qtbase5-dev qtbase5-dev-tools libqt5test5 librsvg2-bin)
# What the program runs on a user's machine, besides Qt.
RUNTIME_PACKAGES=(cmake make gcc pkg-config fonts-noto-cjk fonts-noto-color-emoji qttranslations5-l10n ccache)

jobs() {
    nproc 2>/dev/null || echo 2
}
