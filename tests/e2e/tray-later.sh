#!/usr/bin/env bash
# Whole program, at login: Inkfence starts before the desktop's tray (an
# XEmbed tray, trayer) and docks its icon once the tray comes.
# Runs inside desktop-session.sh with INKFENCE_SESSION_TRAY=none. Needs
# INKFENCE.
set -euo pipefail

source "$(dirname "$0")/common.sh"

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

mkdir -p "$XDG_DATA_HOME/Inkfence"
echo '{"setupComplete": true}' >"$XDG_DATA_HOME/Inkfence/config.json"
"$INKFENCE" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)

# Answered from Inkfence's event loop only, so once its start is over. An
# Open without addresses: Activate would show the settings window.
answers() {
    gdbus call --session --dest com.quillstreak.inkfence --object-path /com/quillstreak/inkfence \
        --method org.freedesktop.Application.Open '@as []' '{}'
}
wait_for 30 answers || { cat "$work/app.log" >&2; fail "Inkfence did not come up"; }

source "$(dirname "$0")/tray.sh"
start_tray || fail "no tray came for Inkfence to dock in"
pids+=("$trayer_pid")
wait_for 30 docked || { xwininfo -root -tree >&2; cat "$work/app.log" >&2; fail "the icon did not dock in the tray that came later"; }
echo "docked in a tray that came after Inkfence"

kill -TERM "$app"
wait "$app" || fail "the app exited with status $?"
