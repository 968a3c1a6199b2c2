#!/usr/bin/env bash
# The window's Debug compile with and without the compiler cache, on a project
# of 200 .c files that include stdio.h, string.h and stdlib.h, on 2 cores
# (taskset -c 0,1) and on all cores:
#   cold     the window's compile with an empty cache (a fresh CCACHE_DIR)
#   edited   the same after a one-line edit of one file: the cache is warm
#   off      the same with CMAKE_C_COMPILER_LAUNCHER= (the user switched the
#            cache off): what every compile cost before the cache
#   depend   cold and edited again with CCACHE_NODEPEND=1: without ccache's
#            depend mode, which the program turns on, a miss runs the
#            preprocessor before the compiler, most of a cold miss's extra
#            cost on small files
#   quiet    by hand, the window's own cmake and make debug after an edit with
#            a warm cache, plus -DCMAKE_RULE_MESSAGES=OFF: without the
#            "Building C object" line, for which make starts a cmake process
#            per object, costing more than the object's cache hit
#   limit    an incremental cmake --build of a kept tree after the same edit:
#            one object and the link, the least an edit can cost
# The window's compile is bench_compile_window, the driver compile_bench.sh
# times it with. Median of RUNS rounds (default 3); every round starts from an
# empty cache.
# Usage: bench/bench_ccache.sh [tarnwick build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${RUNS:-3}
files=200
all_cores=$(nproc)
unset CMAKE_BUILD_PARALLEL_LEVEL MAKEFLAGS CMAKE_C_COMPILER_LAUNCHER CCACHE_DISABLE CCACHE_PREFIX
command -v ccache >/dev/null || { echo "ccache is not installed" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$all_cores" --target bench_compile_window >/dev/null
driver=$(find "$build" -name bench_compile_window -type f -perm -u+x | head -n 1)

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick ccache bench XXXXXX")
trap 'rm -rf "$work"' EXIT
project="$work/project"
export CCACHE_DIR="$work/cache"
mkdir -p "$project"
for i in $(seq 1 $((files - 1))); do
    cat >"$project/unit_$i.c" <<C
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EDIT 0

int unit_$i(const char *text)
{
    char *copy = malloc(strlen(text) + 16);
    if (!copy)
        return -1;
    snprintf(copy, strlen(text) + 16, "%s-%d", text, $i + EDIT);
    int length = (int)strlen(copy);
    free(copy);
    return length;
}
C
done
{
    echo "#include <stdio.h>"
    echo "#include <stdlib.h>"
    echo "#include <string.h>"
    for i in $(seq 1 $((files - 1))); do echo "int unit_$i(const char *text);"; done
    echo "int main(void)"
    echo "{"
    echo "    long total = 0;"
    for i in $(seq 1 $((files - 1))); do echo "    total += unit_$i(\"x\");"; done
    # shellcheck disable=SC2028 # the C text holds the backslash, not a newline
    echo '    printf("%ld\n", total);'
    echo "    return total == 0 ? EXIT_FAILURE : EXIT_SUCCESS;"
    echo "}"
} >"$project/main.c"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f\n", b - a }'; }

# The one-line edit: a new value every time, so the edited file is never in
# the cache and always out of date in the kept tree.
edits=0
edit() {
    edits=$((edits + 1))
    sed -i "s/^#define EDIT .*/#define EDIT $edits/" "$project/unit_1.c"
}

# Every window run starts without a build folder, as compile_bench.sh's do.
window_run() { # cpus, then VAR=value settings for the window
    local cpus=$1 ms
    shift
    rm -rf "$project/build"
    ms=$(env "$@" QT_QPA_PLATFORM=offscreen taskset -c "$cpus" "$driver" "$project" 2>/dev/null)
    awk -v ms="$ms" 'BEGIN { printf "%.3f\n", ms / 1000 }'
}
# The kept tree builds the window's CMakeLists.txt from a folder of its own:
# the window writes the file anew on every compile, which would make the
# kept tree configure again.
kept_source="$work/kept-source"
kept="$work/kept"
limit_run() { # cpus, jobs
    local start
    start=$(now)
    taskset -c "$1" cmake --build "$kept" -j "$2" >/dev/null
    seconds_since "$start"
}

window_run 0-$((all_cores - 1)) CMAKE_C_COMPILER_LAUNCHER= >/dev/null # writes CMakeLists.txt
mkdir -p "$kept_source"
cp "$project/CMakeLists.txt" "$kept_source/"
CMAKE_C_COMPILER_LAUNCHER='' cmake -S "$kept_source" -B "$kept" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$kept" -j "$all_cores" >/dev/null

quiet_run() { # cpus, jobs
    local start
    rm -rf "$project/build"
    mkdir "$project/build"
    start=$(now)
    (cd "$project/build" &&
        export CC=gcc CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_EXPORT_COMPILE_COMMANDS=ON \
            CMAKE_BUILD_PARALLEL_LEVEL="$2" &&
        taskset -c "$1" cmake -DCMAKE_BUILD_TYPE=Debug -DCMAKE_RULE_MESSAGES=OFF .. >/dev/null &&
        taskset -c "$1" make debug >/dev/null)
    seconds_since "$start"
}

measure() { # label, cpus, jobs
    local label=$1 cpus=$2 jobs=$3 round series
    for series in cold edited off limit depend depend-edited quiet; do : >"$work/$series"; done
    for round in $(seq 1 "$runs"); do
        echo "$label: round $round of $runs..." >&2
        rm -rf "$CCACHE_DIR"
        window_run "$cpus" >>"$work/cold"
        edit
        window_run "$cpus" >>"$work/edited"
        window_run "$cpus" CMAKE_C_COMPILER_LAUNCHER= >>"$work/off"
        limit_run "$cpus" "$jobs" >>"$work/limit"
        edit
        quiet_run "$cpus" "$jobs" >>"$work/quiet"
        rm -rf "$CCACHE_DIR"
        window_run "$cpus" CCACHE_NODEPEND=1 >>"$work/depend"
        edit
        window_run "$cpus" CCACHE_NODEPEND=1 >>"$work/depend-edited"
    done
    awk -v label="$label" -v c="$(median <"$work/cold")" -v e="$(median <"$work/edited")" \
        -v o="$(median <"$work/off")" -v d="$(median <"$work/depend")" \
        -v de="$(median <"$work/depend-edited")" -v q="$(median <"$work/quiet")" \
        -v l="$(median <"$work/limit")" 'BEGIN {
        printf "%s\n", label
        printf "  cache off             %7.2f s\n", o
        printf "  cold cache            %7.2f s   %.2fx cache off (goal <= 1.15x)\n", c, c / o
        printf "  after a one-line edit %7.2f s   %.2fx cache off (goal <= 0.3x on 2 cores), %.1fx the limit\n", e, e / o, e / l
        printf "  cold, CCACHE_NODEPEND %6.2f s   %.2fx cache off\n", d, d / o
        printf "  edit, CCACHE_NODEPEND %6.2f s   %.2fx cache off\n", de, de / o
        printf "  edit, no rule lines   %7.2f s   %.2fx cache off (by hand)\n", q, q / o
        printf "  limit (kept tree)     %7.2f s\n", l
    }' >>"$work/report"
}
: >"$work/report"
measure "2 cores (taskset -c 0,1)" 0,1 2
measure "$all_cores cores" 0-$((all_cores - 1)) "$all_cores"
echo "$files files, median of $runs rounds"
cat "$work/report"
