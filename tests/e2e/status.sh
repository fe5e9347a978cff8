#!/usr/bin/env bash
# Whole program, the status for bars and scripts: `inkfence --status` says
# Inkfence isn't running (status 3) until it runs, then prints its title, or
# waybar's JSON; `--status --watch --json` prints a line at every change,
# through a sign-in and through a restart of Inkfence, and keeps running.
# Runs inside desktop-session.sh. Needs INKFENCE and EMULATOR.
set -euo pipefail

source "$(dirname "$0")/common.sh"

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

start_emulator "$EMULATOR"
curl -sf -X POST -d '{"words":120}' "$admin/admin/counts" >/dev/null
mkdir -p "$XDG_DATA_HOME/Inkfence"
echo '{"setupComplete": true, "blocking": {"alwaysOn": true}, "goal": 500}' >"$XDG_DATA_HOME/Inkfence/config.json"
export INKFENCE_SERVER=emulator INKFENCE_EMULATOR_FUNCTIONS=$functions INKFENCE_EMULATOR_STUDIO=$studio

status=0
"$INKFENCE" --status >"$work/out" 2>"$work/err" || status=$?
((status == 3)) || fail "--status exited $status while no Inkfence runs, not 3"
grep -q "isn't running" "$work/err" || fail "--status did not say Inkfence isn't running: $(cat "$work/err")"
[[ ! -s "$work/out" ]] || fail "--status printed a status while no Inkfence runs"
echo "no Inkfence: status 3"

"$INKFENCE" --status --watch --json >"$work/watch" 2>"$work/watch.err" &
watch=$!
pids+=($watch)
lines() { wc -l <"$work/watch"; }
last() { tail -n 1 "$work/watch"; }
field() { last | json "['$1']"; }
wait_for 10 test -s "$work/watch" || fail "--watch printed nothing while no Inkfence runs"
[[ $(field class) == stopped ]] || fail "--watch did not say Inkfence isn't running: $(last)"

start_inkfence
class_is() { [[ $(field class) == "$1" ]]; }
wait_for 10 class_is blocking || fail "--watch did not follow Inkfence's start: $(last)"
echo "--watch: $(last)"

"$INKFENCE" --status >"$work/out" || fail "--status failed with Inkfence running"
[[ -s "$work/out" && $(wc -l <"$work/out") == 1 ]] || fail "--status printed no one line: $(cat "$work/out")"
"$INKFENCE" --status --json | json "['text'], ['class'], ['percentage'], ['tooltip']" >/dev/null \
    || fail "--status --json printed no waybar object"
echo "--status: $(cat "$work/out")"

token=$(curl -sf -X POST -d "" "$admin/admin/token" | json "['token']")
sign_in "$token" || fail "the sign-in hand-over failed"
counted() { [[ $(field text) == *120* && $(field percentage) == 24 ]]; }
wait_for 10 counted || fail "--watch did not follow today's words: $(last)"
echo "--watch after the sign-in: $(last)"

# Started again: the watch goes on, and follows the new Inkfence.
end_while_blocking "$app"
wait_for 10 class_is stopped || fail "--watch did not follow Inkfence's end: $(last)"
start_inkfence
wait_for 10 class_is blocking || fail "--watch did not follow Inkfence's start again: $(last)"
alive "$watch" || fail "--watch ended with Inkfence"
echo "--watch through a restart: $(lines) lines, the last $(last)"
end_while_blocking "$app"
