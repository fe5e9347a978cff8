#!/usr/bin/env bash
# Whole program, blocking a real app: Inkfence against the emulator with
# today's block on and the goal not reached, a stand-in app listed as
# blocked. Launching the app shows the panel "Distraction is blocked" and the
# app is gone once the warning seconds are over; with the count raised past
# the goal during a countdown, the app is left running.
# Runs inside desktop-session.sh. Needs INKFENCE, EMULATOR, FIXTURE_APP and
# ARTIFACTS.
set -euo pipefail

source "$(dirname "$0")/common.sh"

mkdir -p "$ARTIFACTS"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

start_emulator "$EMULATOR"
curl -sf -X POST -d '{"words":120}' "$admin/admin/counts" >/dev/null

install_distraction 3

export INKFENCE_SERVER=emulator INKFENCE_EMULATOR_FUNCTIONS=$functions INKFENCE_EMULATOR_STUDIO=$studio
start_inkfence
sign_in_new

# 1. Launched while blocking: warned, then quit after the warning seconds.
"$distraction" --window Distraction --child --report "$work/first" &
first=$!
launched=$SECONDS
wait_for 5 panel_says "Distraction is blocked" || fail "no warning panel for the blocked app"
import -window root "$ARTIFACTS/blocker-warning.png" || true
alive "$first" || fail "the app was quit before its countdown ended"
wait_for 10 ended "$first" || fail "the blocked app still runs after the warning seconds"
((SECONDS - launched >= 3)) || fail "the app was quit before the warning seconds were over"
wait "$first" 2>/dev/null || true
echo "warned and quit after the countdown"

# 2. The goal is reached during a countdown: the app lives. The check the
# warning asks for must be allowed by the schedule (15 s after the last one).
before=$(requests)
wait_for 30 asked_more_than "$before" || true
sleep 16
curl -sf -X POST -d '{"words":600}' "$admin/admin/counts" >/dev/null
"$distraction" --window Distraction --report "$work/second" &
second=$!
pids+=($second)
wait_for 5 panel_says "Distraction is blocked" || fail "no warning panel for the second launch"
sleep 6
alive "$second" || fail "the app was quit although the goal was reached during its countdown"
echo "left running once the goal was reached"

kill -TERM "$app"
wait "$app" || fail "the app exited with status $?"
