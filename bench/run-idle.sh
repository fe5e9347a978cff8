#!/usr/bin/env bash
# The CPU Inkfence spends while it blocks and nothing happens, signed in to
# the emulator, in a desktop session of its own where no browser runs, with
# 500 idle processes of the user around it: with nothing listed, with only
# websites listed (the browser watcher's tick looks for a browser and finds
# none; no launch is looked for), with an app listed (launches are seen
# through the dynamic loader and looked for every 500 ms), and with both.
# Nothing is checked.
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
# The time on a CPU of each of its threads, to the nanosecond: utime and
# stime are sampled at the clock tick, too coarse for a few ms a minute.
cpu_ms() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {print ns / 1e6}'; }

for _ in $(seq 500); do
    sleep 100000 &
    pids+=($!)
done

mkdir -p "$XDG_DATA_HOME/Inkfence"
asked_before=0
sites='["facebook.com", "youtube.com", "reddit.com", "news.example.com"]'
distraction='["com.example.Distraction"]'
for listed in "[] []" "[] $sites" "$distraction []" "$distraction $sites"; do
    apps=${listed%% *}
    domains=${listed#* }
    cat >"$XDG_DATA_HOME/Inkfence/config.json" <<JSON
{"setupComplete": true, "blocking": {"alwaysOn": true}, "goal": 500, "blockedApps": $apps,
 "blockedDomains": $domains}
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
    awk -v b="$before" -v a="$after" -v s="$seconds" -v apps="$([[ $apps == '[]' ]] && echo no || echo an)" \
        -v sites="$([[ $domains == '[]' ]] && echo no || echo 4)" \
        'BEGIN {printf "blocking, %s app and %s sites listed, 500 idle processes: %7.1f ms CPU in %d s (%.3f %% of a core)\n",
                       apps, sites, a - b, s, (a - b) / (s * 10)}'
    kill -TERM "$app"
    wait "$app" || true
done
