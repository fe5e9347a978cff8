#!/usr/bin/env bash
# Whole program while blocking, registered with a real XSMP session manager
# (mini-session-manager): after a checkpoint and a logout that is cancelled
# Inkfence still runs and its quit item still asks for the commitment
# phrase; when the session really ends (SaveYourself with shutdown, then Die)
# Inkfence ends, phrase window open and all, and says goodbye to the manager.
# Runs inside desktop-session.sh. Needs INKFENCE and MINI_SESSION_MANAGER.
set -euo pipefail

source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/traymenu.sh"

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

coproc manager { exec "$MINI_SESSION_MANAGER" "$work/iceauthority"; }
pids+=("$manager_PID")
to_manager=${manager[1]}
from_manager=${manager[0]}
tell() { echo "$1" >&"$to_manager"; }
# Reads the manager's lines until one starts with $1.
expect() {
    local line
    while read -r -t 20 line <&"$from_manager"; do
        [[ $line == "$1"* ]] && return 0
    done
    return 1
}
read -r -t 10 ready <&"$from_manager" || fail "the session manager did not start"
[[ $ready == "Listening "* ]] || fail "the session manager said: $ready"

# Set up, with today's block on and nothing written: blocking. No token, so
# nothing asks the writing service anything.
mkdir -p "$XDG_DATA_HOME/Inkfence"
echo '{"setupComplete": true, "blocking": {"alwaysOn": true}}' >"$XDG_DATA_HOME/Inkfence/config.json"

SESSION_MANAGER=${ready#Listening } ICEAUTHORITY=$work/iceauthority INKFENCE_SERVER=emulator \
    "$INKFENCE" >"$work/app.log" 2>&1 &
app=$!
pids+=("$app")
expect RegisterClient || { cat "$work/app.log" >&2; fail "Inkfence did not register with the session manager"; }
echo "registered with the session manager"

wait_for 20 tray_icon || fail "no tray icon docked"

tell "SaveYourself Both Checkpoint"
expect SaveYourselfDone || fail "no answer to a checkpoint"
tell "SaveYourself Both Shutdown"
expect SaveYourselfDone || fail "no answer to a logout"
tell ShutdownCancelled
tell Ping # answered only once everything before it has been read
expect PingReply || fail "no answer to a ping"
kill -0 "$app" 2>/dev/null || fail "a checkpoint or a cancelled logout ended Inkfence"
echo "checkpoint and cancelled logout taken in"

choose_quit || fail "the tray icon's menu did not open"
wait_for 20 phrase_window || fail "the quit item did not ask for the phrase"
kill -0 "$app" 2>/dev/null || fail "the quit item ended Inkfence without the phrase"
echo "the quit item asks for the phrase"

tell "SaveYourself Both Shutdown"
expect SaveYourselfDone || fail "no answer to the logout"
tell Die
expect CloseConnection || fail "Inkfence did not leave the session after Die"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Die did not end Inkfence"
wait "$app" || fail "Inkfence exited with status $?"
echo "ended by the session manager's Die"
