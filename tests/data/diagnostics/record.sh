#!/usr/bin/env bash
# Records what the real compilers, linkers, cmake and make print for the
# sources beside this script, into one folder per tool. The tools run in a
# fixed folder, so that every recording names the same paths on any machine.
#   record.sh [compilers] [zh_CN] [cmake] [make] [module] [release]
#   (all six by default)
# Needs gcc-11 gcc-12 clang-14 clang-16 lld-14 cmake make; zh_CN also needs
# gcc-12-locales and locales (for localedef).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
demo=/tmp/tarnwick-demo
export LC_ALL=C.UTF-8

fresh() {
    rm -rf "$demo"
    mkdir -p "$demo/src" "$demo/include"
    cp "$here"/sources/*.c "$demo/src/"
    cp "$here"/sources/include/*.h "$demo/include/"
}

# Runs a command in the demo folder and adds all it prints to a recording.
record() {
    local file=$1
    shift
    (cd "$demo" && "$@") >>"$file" 2>&1
}

# Each recording of compiles.txt, made with the compiler given.
record_compiles() {
    local out=$1 cc=$2 name arguments
    while IFS=$'\t' read -r name arguments; do
        case "$name" in '#'* | '') continue ;; esac
        # shellcheck disable=SC2086 # the arguments are words without blanks
        record "$out/$name.txt" "$cc" $arguments
    done <"$here/compiles.txt"
}

# The unsynchronised parallel make of several failing files, through cmake's
# makefiles, as a build runs it: make in the build folder.
record_jobs() {
    fresh
    cp "$here"/sources/jobs/* "$demo/"
    (cd "$demo" && CC=gcc-12 cmake -S . -B build >/dev/null 2>&1)
    record "$1" make -C build -j8
}

compilers() {
    local cc out
    for cc in gcc-11 gcc-12 clang-14 clang-16; do
        out="$here/$cc"
        mkdir -p "$out"
        rm -f "$out"/*.txt
        fresh
        record_compiles "$out" "$cc"
    done
    # gcc's own linker-free driver messages in the C locale: plain quotes.
    LC_ALL=C record "$here/gcc-12/errors-c-locale.txt" gcc-12 -c -g -Iinclude src/errors.c -o errors.o
    LC_ALL=C record "$here/gcc-12/cc1.txt" gcc-12 -c -Werror -Wall -Wctor-dtor-privacy src/warnings.c -o w.o
    record "$here/clang-14/link-lld.txt" clang-14 -fuse-ld=lld -g src/app.c -o app
    record "$here/clang-14/link-lld.txt" clang-14 -fuse-ld=lld src/dup_a.c -lfoo -o dup
}

# A Chinese desktop: gcc, ld and make speak Chinese. The locale is made in a
# folder of its own; the system's locales are left alone.
zh_CN() {
    local locales out="$here/gcc-12-zh_CN"
    locales=$(mktemp -d)
    localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" || return 1
    mkdir -p "$out"
    rm -f "$out"/*.txt
    fresh
    cp "$here"/sources/zh_CN/*.c "$demo/src/"
    export LOCPATH=$locales LC_ALL=zh_CN.UTF-8
    record_compiles "$out" gcc-12
    record "$out/scopes.txt" gcc-12 -c -Wall src/scopes.c -o scopes.o
    rm -f "$here/make/jobs-zh_CN.txt"
    record_jobs "$here/make/jobs-zh_CN.txt"
    export LC_ALL=C.UTF-8
    unset LOCPATH
    rm -rf "$locales"
}

# cmake: its own errors and warnings, then a source folder that is not there.
cmake_messages() {
    local out="$here/cmake"
    mkdir -p "$out"
    rm -f "$out"/*.txt
    fresh
    cp "$here"/sources/cmake/* "$demo/"
    record "$out/configure.txt" env CC=gcc-12 cmake -S . -B build
    record "$out/missing-source.txt" cmake -S "$demo/nothere" -B build-missing
}

make_runs() {
    local out="$here/make"
    mkdir -p "$out"
    rm -f "$out/jobs.txt" "$out/bare-failure.txt"
    record_jobs "$out/jobs.txt"
    # make itself failing where no tool says why.
    printf 'all:\n\t@echo "[ 50%%] Building C object error_handling.c.o"\n\t@echo "test summary: 0 errors"\n\t@false\n' >"$demo/Makefile"
    record "$out/bare-failure.txt" make -C "$demo"
}

# An error that CMake raises in one of its own modules, here the compiler
# check of project(): its call stack leads back to the project's file.
module_error() {
    fresh
    cp "$here"/sources/module/CMakeLists.txt "$demo/"
    rm -f "$here/cmake/module-error.txt"
    record "$here/cmake/module-error.txt" env CC=/nonexistent/gcc cmake -S . -B build
}

# A Release link without debug information: the linker names the source by
# its bare name, the object file of cmake's makefiles by its whole path.
release_link() {
    fresh
    cp "$here"/sources/release/CMakeLists.txt "$demo/"
    (cd "$demo" && CC=gcc-12 cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1)
    rm -f "$here/make/release-link.txt"
    record "$here/make/release-link.txt" make -C build
    # lld names the object on the line under its "referenced by".
    fresh
    cp "$here"/sources/release/CMakeLists.txt "$demo/"
    (cd "$demo" && CC=clang-14 LDFLAGS=-fuse-ld=lld cmake -S . -B build \
        -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1)
    rm -f "$here/make/release-link-lld.txt"
    record "$here/make/release-link-lld.txt" make -C build
}

parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=(compilers zh_CN cmake make module release)
for part in "${parts[@]}"; do
    case "$part" in
    compilers) compilers ;;
    zh_CN) zh_CN ;;
    cmake) cmake_messages ;;
    make) make_runs ;;
    module) module_error ;;
    release) release_link ;;
    *) echo "unknown part: $part" >&2; exit 2 ;;
    esac
done
rm -rf "$demo"
