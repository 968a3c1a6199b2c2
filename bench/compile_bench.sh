#!/usr/bin/env bash
# The window's Debug compile against the same build run by hand, on a project
# of 500 small .c files:
#   window   the "🐛 编译 Debug" slot on a real window (offscreen): save,
#            generate, cmake, make debug
#   serial   cmake -DCMAKE_BUILD_TYPE=Debug .. && make debug, by hand, with no
#            parallel level set: the debug target builds on one core
#   limit    cmake -S . -B build && cmake --build build -j<cores>
# and, to split the gap, the window's own pipeline typed by hand with the same
# parallel level (the design: two configures and the custom target around the
# build) and the second configure alone.
# Each from no build folder, median of RUNS interleaved rounds (default 5).
# Usage: bench/compile_bench.sh [tarnwick build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${RUNS:-5}
files=500
cores=$(nproc)
unset CMAKE_BUILD_PARALLEL_LEVEL MAKEFLAGS

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "$cores" --target bench_compile_window >/dev/null
driver=$(find "$build" -name bench_compile_window -type f -perm -u+x | head -n 1)

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick compile bench XXXXXX")
trap 'rm -rf "$work"' EXIT
project="$work/project"
mkdir -p "$project"
for i in $(seq 1 $files); do
    cat >"$project/unit_$i.c" <<C
int unit_$i(int x)
{
    int sum = 0;
    for (int k = 0; k < x; ++k)
        sum += (k * $i) % 7;
    return sum;
}
C
done
{
    for i in $(seq 1 $files); do echo "int unit_$i(int x);"; done
    echo "int main(void)"
    echo "{"
    echo "    int total = 0;"
    for i in $(seq 1 $files); do echo "    total += unit_$i(3);"; done
    echo "    return total == 0;"
    echo "}"
} >"$project/main.c"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Every run starts without a build folder, the window's included: its own
# removal of an old tree is the same rm -rf the runs by hand do untimed.
fresh() { rm -rf "$project/build"; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f\n", b - a }'; }

window_run() {
    fresh
    local ms
    ms=$(QT_QPA_PLATFORM=offscreen "$driver" "$project" 2>/dev/null)
    awk -v ms="$ms" 'BEGIN { printf "%.3f\n", ms / 1000 }'
}
serial_run() {
    fresh
    mkdir "$project/build"
    local start
    start=$(now)
    (cd "$project/build" && cmake -DCMAKE_BUILD_TYPE=Debug .. >/dev/null && make debug >/dev/null)
    seconds_since "$start"
}
pipeline_run() {
    fresh
    mkdir "$project/build"
    local start
    start=$(now)
    (cd "$project/build" && cmake -DCMAKE_BUILD_TYPE=Debug .. >/dev/null &&
        CMAKE_BUILD_PARALLEL_LEVEL=$cores make debug >/dev/null)
    seconds_since "$start"
}
limit_run() {
    fresh
    local start
    start=$(now)
    (cd "$project" && cmake -S . -B build >/dev/null && cmake --build build -j"$cores" >/dev/null)
    seconds_since "$start"
}
# The configure the debug target runs again inside the tree just configured.
reconfigure_run() {
    local start
    start=$(now)
    (cd "$project/build" && cmake -DCMAKE_BUILD_TYPE=Debug "$project" >/dev/null)
    seconds_since "$start"
}

# Rounds interleave the three, so a busy moment of the machine is shared out
# instead of landing on one of them.
: >"$work/window" && : >"$work/serial" && : >"$work/pipeline" && : >"$work/limit" &&
    : >"$work/reconfigure"
window_run >/dev/null # the window writes CMakeLists.txt, which the runs by hand build from
for round in $(seq 1 "$runs"); do
    echo "round $round of $runs..." >&2
    window_run >>"$work/window"
    serial_run >>"$work/serial"
    pipeline_run >>"$work/pipeline"
    limit_run >>"$work/limit"
    reconfigure_run >>"$work/reconfigure"
done
window=$(median <"$work/window")
serial=$(median <"$work/serial")
pipeline=$(median <"$work/pipeline")
limit=$(median <"$work/limit")
reconfigure=$(median <"$work/reconfigure")

awk -v w="$window" -v s="$serial" -v p="$pipeline" -v l="$limit" -v r="$reconfigure" \
    -v n="$files" -v c="$cores" -v runs="$runs" 'BEGIN {
    printf "%d files, %d cores, median of %d runs\n", n, c, runs
    printf "window Debug compile  %7.2f s   %.2fx the limit (goal 1.3x)\n", w, w / l
    printf "make debug by hand    %7.2f s   %.2fx the limit, %.1fx the window\n", s, s / l, s / w
    printf "limit (-j%d)           %7.2f s\n", c, l
    printf "of the gap, %.2f s:\n", w - l
    printf "  the pipeline by hand  %7.2f s   the design costs %.2fx the limit\n", p, p / l
    printf "  the window itself     %7.2f s   over the pipeline by hand\n", w - p
    printf "  second configure      %7.2f s   inside the debug target\n", r
}'
