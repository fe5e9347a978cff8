#!/usr/bin/env bash
# Whole program: the configuration file edited by hand while blocking. An
# edit that loosens today's block (the blocked app taken off the list,
# Always on turned off, a longer warning) is written back over at once while
# Inkfence runs, and at the next start when it doesn't, with the notice that
# changes apply tomorrow; the blocked app is still warned and quit. An edit
# that tightens the block (a site added) applies at once.
# Runs inside desktop-session.sh. Needs INKFENCE, FIXTURE_APP and ARTIFACTS.
set -euo pipefail

source "$(dirname "$0")/common.sh"

mkdir -p "$ARTIFACTS"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

# Not signed in: Inkfence counts no words, so today's block holds.
install_distraction 2
config=$XDG_DATA_HOME/Inkfence/config.json

# edit PYTHON: changes the file's record `c` as a text editor would, in place.
edit() {
    python3 - "$config" "$1" <<'PY'
import json, sys
path, change = sys.argv[1], sys.argv[2]
with open(path) as f:
    c = json.load(f)
exec(change)
with open(path, "r+") as f:
    f.truncate(0)
    f.write(json.dumps(c, indent=4))
PY
}
says() { python3 -c "import json,sys; c = json.load(open(sys.argv[1])); sys.exit(0 if ($1) else 1)" "$config"; }
quit_after_warning() {
    "$distraction" --window Distraction &
    local launched=$!
    pids+=($launched)
    wait_for 5 panel_says "Distraction is blocked" || fail "$1: no warning for the blocked app"
    wait_for 10 ended "$launched" || fail "$1: the blocked app still runs after its warning"
}
held_notice() { wait_for 10 panel_says "Configuration file changed" || fail "$1: no notice that the change waits"; }

start_inkfence

# 1. Loosened while running: written back at once.
edit 'c["blockedApps"] = []; c["warningSeconds"] = 60'
wait_for 5 says 'c["blockedApps"] == ["com.example.Distraction"] and c["warningSeconds"] == 2' \
    || fail "the loosened file was not written back: $(cat "$config")"
held_notice "edited while running"
import -window root "$ARTIFACTS/held-edit-notice.png" || true
quit_after_warning "edited while running"
echo "a loosening edit made while running was written back"

# 2. Tightened and loosened in one edit: the site added stays, the app
# taken off comes back.
edit 'c["blockedDomains"] = ["example.org"]; c["blockedApps"] = []'
wait_for 5 says 'c["blockedApps"] == ["com.example.Distraction"]' \
    || fail "the loosened part was not written back: $(cat "$config")"
says 'c["blockedDomains"] == ["example.org"]' || fail "the tightening part was undone: $(cat "$config")"
echo "of one edit, the tightening stays and the loosening is undone"

# 3. Loosened while Inkfence is not running: put back at the next start.
kill -TERM "$app"
wait "$app" 2>/dev/null || true
edit 'c["blocking"] = {"alwaysOn": False}; c["blockedApps"] = []; c["setupComplete"] = False'
start_inkfence
says 'c["blocking"]["alwaysOn"] and c["blockedApps"] == ["com.example.Distraction"] and c["setupComplete"]' \
    || fail "the file loosened while Inkfence was not running was not written back: $(cat "$config")"
held_notice "edited before the start"
quit_after_warning "edited before the start"
echo "a loosening edit made while Inkfence was not running was written back at the start"

end_while_blocking "$app"
