#!/bin/sh
# The layers of the sources, read from their includes: a file includes only
# its own folder and those below it (core/platform < core/model < core/cmake
# < core/pipeline < gui, cli); the window and the command line share nothing but
# the core; the model's own files include nothing of its file format; every
# include of the sources is rooted at src/; the benchmarks and the fuzzer
# reach nothing in tests/. Prints each include that breaks a rule.
# Usage: includelayers.sh REPOSITORY
root=${1:?usage: includelayers.sh REPOSITORY}
src=$root/src
status=0

# refuse FOLDER PREFIX...: no file in src/FOLDER includes "PREFIX...".
refuse() {
    folder=$1
    shift
    for prefix in "$@"; do
        if grep -rn "#include \"$prefix" "$src/$folder"; then
            status=1
        fi
    done
}

refuse core/platform core/model/ core/cmake/ core/pipeline/ gui/ cli/
refuse core/model core/cmake/ core/pipeline/ gui/ cli/
refuse core/cmake core/pipeline/ gui/ cli/
refuse core/pipeline gui/ cli/
refuse gui cli/
refuse cli gui/

for file in "$src"/core/model/*; do
    case $file in
    */projectfile.*) ;;
    *) grep -n -H '#include "core/model/projectfile.h"' "$file" && status=1 ;;
    esac
done

# Rooted: a folder in every quoted include.
if grep -rn '#include "[^/"]*"' "$src"; then
    status=1
fi

if grep -rn '#include "\(\.\./\)*tests/\|#include "\.\./' "$root/bench" "$root/fuzz"; then
    status=1
fi

# No folder of the sources is named like build output, which tools that draw,
# search or index the code leave out.
if find "$src" -type d -name 'build*' | grep .; then
    status=1
fi

exit $status
