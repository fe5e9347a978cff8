#!/bin/sh
# The GUI's layers import downward only: the visual kit uses none of the
# parts built on it; the warning panel, the phrase gate and the updater use
# no window; nothing but the shell uses the shell.
set -eu
cd "$(dirname "$0")/../app"
found=0
check() { # folder, the folders it must not include
    folder=$1
    shift
    for above in "$@"; do
        leaks=$(grep -rlE "#include \"$above/" --include='*.h' --include='*.cpp' "$folder" || true)
        if [ -n "$leaks" ]; then
            echo "$folder includes $above, which is built on it:" >&2
            echo "$leaks" >&2
            found=1
        fi
    done
}
check kit enforcement phrase updates windows shell
check enforcement windows shell
check phrase windows shell
check updates windows shell
check windows shell
exit $found
