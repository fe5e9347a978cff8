#!/usr/bin/env bash
# A blocked app's way to its warning on screen (by launch and by
# activation) and Inkfence's memory and CPU while blocking: the Release
# build under Xvfb and openbox, against the emulator, blocking a stand-in
# app. Prints the figures of bench_blocker; nothing is checked.
#   bench/run-blocker.sh [RUNS] [--own-pids]
# --own-pids runs it all in a PID namespace of its own, so that processes
# others start on a shared machine stay out of the CPU figure.
# INKFENCE_BENCH_BUILD=DIR uses binaries already built there instead.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${INKFENCE_BENCH_INSIDE:-}" ]]; then
    runs=20
    own_pids=""
    for arg in "$@"; do
        case $arg in
            --own-pids) own_pids=1 ;;
            *) runs=$arg ;;
        esac
    done
    if [[ -z "${INKFENCE_BENCH_BUILD:-}" ]]; then
        scripts/bootstrap
        cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build build-release --target inkfence quillstreak-emulator inkfence-fixture-app bench_blocker -j2
        INKFENCE_BENCH_BUILD=$PWD/build-release
    fi
    export INKFENCE_BENCH_BUILD INKFENCE_BENCH_RUNS=$runs INKFENCE_BENCH_INSIDE=1
    session=(tests/e2e/desktop-session.sh "$0")
    if [[ -n "$own_pids" ]]; then
        exec unshare --pid --fork --mount-proc "${session[@]}"
    fi
    exec "${session[@]}"
fi

# Inside the desktop: a home of its own, the emulator, Inkfence blocking.
build=$INKFENCE_BENCH_BUILD
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
source "$(dirname "$0")/../tests/e2e/common.sh"

start_emulator "$build/tools/quillstreak-emulator/quillstreak-emulator"
curl -sf -X POST -d '{"words":120}' "$admin/admin/counts" >/dev/null
asked() { (($(requests) > 0)); }

# A copy of the fixture app of its own: what this Inkfence blocks is no
# other program's.
app=$work/distraction
cp "$build/tests/platform/workspace/inkfence-fixture-app" "$app"
tests/e2e/fresh-build-id.py "$app" >/dev/null
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/Inkfence"
entry=$XDG_DATA_HOME/applications/com.example.Distraction.desktop
cat >"$XDG_DATA_HOME/Inkfence/config.json" <<'JSON'
{"setupComplete": true, "blocking": {"alwaysOn": true}, "goal": 500,
 "blockedApps": ["com.example.Distraction"], "blockedDomains": [], "warningSeconds": 1}
JSON

export INKFENCE_SERVER=emulator INKFENCE_EMULATOR_FUNCTIONS=$functions INKFENCE_EMULATOR_STUDIO=$studio
"$build/app/inkfence" >"$work/app.log" 2>&1 &
inkfence=$!
pids+=($inkfence)
docked() { xwininfo -root -tree | grep -A8 '"panel"' | grep -ci 'inkfence' >/dev/null; }
wait_for 20 docked || { echo "no tray icon docked" >&2; exit 1; }
token=$(curl -sf -X POST -d "" "$admin/admin/token" | json "['token']")
INKFENCE=$build/app/inkfence sign_in "$token"
wait_for 10 asked || { echo "Inkfence did not ask for today's words" >&2; exit 1; }
sleep 2

echo "$(uname -r), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(ls -d /proc/[0-9]* | wc -l) processes"
"$build/bench/bench_blocker" --inkfence "$inkfence" --app "$app" --entry "$entry" --runs "$INKFENCE_BENCH_RUNS"
