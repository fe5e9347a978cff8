#!/bin/sh
# Linux classes are named in app/platform/linux and by main, which asks the
# factory for them; everything else sees the interfaces of app/platform only.
set -eu
cd "$(dirname "$0")/../app"
leaks=$(grep -rlE '#include "platform/linux/' --include='*.h' --include='*.cpp' . \
    | grep -v '^\./platform/linux/' | grep -v '^\./shell/main\.cpp$' || true)
if [ -n "$leaks" ]; then
    echo "These files include Linux platform classes directly; go through the platform interfaces:" >&2
    echo "$leaks" >&2
    exit 1
fi
