#!/usr/bin/env bash
# Records what the real compilers, linkers, cmake and make print for the
# sources beside this script, into one folder per tool. The tools run in a
# fixed folder, so that every recording names the same paths on any machine.
# Needs gcc-11 gcc-12 clang-14 clang-16 lld-14 cmake make.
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

for cc in gcc-11 gcc-12 clang-14 clang-16; do
    out="$here/$cc"
    mkdir -p "$out"
    rm -f "$out"/*.txt
    fresh
    while IFS=$'\t' read -r name arguments; do
        case "$name" in '#'* | '') continue ;; esac
        # shellcheck disable=SC2086 # the arguments are words without blanks
        record "$out/$name.txt" "$cc" $arguments
    done <"$here/compiles.txt"
done
# gcc's own linker-free driver messages in the C locale: plain quotes.
LC_ALL=C record "$here/gcc-12/errors-c-locale.txt" gcc-12 -c -g -Iinclude src/errors.c -o errors.o
LC_ALL=C record "$here/gcc-12/cc1.txt" gcc-12 -c -Werror -Wall -Wctor-dtor-privacy src/warnings.c -o w.o
record "$here/clang-14/link-lld.txt" clang-14 -fuse-ld=lld -g src/app.c -o app
record "$here/clang-14/link-lld.txt" clang-14 -fuse-ld=lld src/dup_a.c -lfoo -o dup

# cmake: its own errors and warnings, then a source folder that is not there.
out="$here/cmake"
mkdir -p "$out"
rm -f "$out"/*.txt
fresh
cp "$here"/sources/cmake/* "$demo/"
record "$out/configure.txt" env CC=gcc-12 cmake -S . -B build
record "$out/missing-source.txt" cmake -S "$demo/nothere" -B build-missing

# An unsynchronised parallel make of several failing files, through cmake's
# makefiles, as a build runs it: make in the build folder.
out="$here/make"
mkdir -p "$out"
rm -f "$out"/*.txt
fresh
cp "$here"/sources/jobs/* "$demo/"
(cd "$demo" && CC=gcc-12 cmake -S . -B build >/dev/null 2>&1)
record "$out/jobs.txt" make -C build -j8
# make itself failing where no tool says why.
printf 'all:\n\t@echo "[ 50%%] Building C object error_handling.c.o"\n\t@echo "test summary: 0 errors"\n\t@false\n' >"$demo/Makefile"
record "$out/bare-failure.txt" make -C "$demo"
rm -rf "$demo"
