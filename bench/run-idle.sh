#!/usr/bin/env bash
# The CPU Inkfence spends while it blocks and nothing happens, signed in to
# the emulator, in a desktop session of its own where no browser runs: once
# with no website listed (the browser watcher's tick returns at once) and
# once with websites listed (every tick looks for a running browser and
# finds none). The difference is the browser watcher's cost.
#   bench/run-idle.sh [BUILD] [SECONDS]        (build, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
seconds=${2:-60}
if [[ -z "${INKFENCE_IN_SESSION:-}" ]]; then
    exec tests/e2e/desktop-session.sh "$0" "$build" "$seconds"
fi

source tests/e2e/common.sh
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/tools/quillstreak-emulator/quillstreak-emulator" --functions-port 0 --studio-port 0 >"$work/ready" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/ready" ]] && break; sleep 0.1; done
functions=$(json "['functions']" <"$work/ready")
admin=${functions%/quillstreak-dev/*}
curl -sf -X POST -d '{"words":120}' "$admin/admin/counts" >/dev/null
export INKFENCE_SERVER=emulator INKFENCE_EMULATOR_FUNCTIONS=$functions
export INKFENCE_EMULATOR_STUDIO=$(json "['studio']" <"$work/ready")
ticks=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$ticks" '{sub(/^.*\) /, ""); print ($12 + $13) * 1000 / t}' "/proc/$1/stat"; }

mkdir -p "$XDG_DATA_HOME/Inkfence"
asked_before=0
for sites in '[]' '["facebook.com", "youtube.com", "reddit.com", "news.example.com"]'; do
    cat >"$XDG_DATA_HOME/Inkfence/config.json" <<JSON
{"setupComplete": true, "blocking": {"alwaysOn": true}, "goal": 500, "blockedApps": ["com.example.Distraction"],
 "blockedDomains": $sites}
JSON
    "$build/app/inkfence" >/dev/null 2>&1 &
    app=$!
    pids+=($app)
    sleep 3
    token=$(curl -sf -X POST -d "" "$admin/admin/token" | json "['token']")
    INKFENCE=$build/app/inkfence sign_in "$token"
    sleep 5 # signed in, the day's words known, start-up work done
    asked=$(curl -sf "$admin/admin/requests" | json ".__len__()")
    ((asked > asked_before)) || { echo "Inkfence did not ask for today's words: not blocking" >&2; exit 1; }
    asked_before=$asked
    before=$(cpu_ms "$app")
    sleep "$seconds"
    after=$(cpu_ms "$app")
    awk -v b="$before" -v a="$after" -v s="$seconds" -v sites="$sites" \
        'BEGIN {printf "blocking, sites %-62s %6.0f ms CPU in %d s (%.3f %%)\n", sites, a - b, s, (a - b) / (s * 10)}'
    kill -TERM "$app"
    wait "$app" || true
done
