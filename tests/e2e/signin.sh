#!/usr/bin/env bash
# Whole program, as a person meets it: Inkfence starts and docks in the tray;
# a second `inkfence URL` (as the URL-scheme handler runs it) hands the
# sign-in callback to it: refused without a Sign In before it, taken after
# one; the token lands in the keyring and is used to ask the emulator for
# today's words; SIGTERM ends the app. Started with the link itself, the
# token leaves its command line.
# Runs inside desktop-session.sh. Needs INKFENCE, EMULATOR and ARTIFACTS.
set -euo pipefail

source "$(dirname "$0")/common.sh"

mkdir -p "$ARTIFACTS"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

start_emulator "$EMULATOR"
curl -sf -X POST -d '{"words":321}' "$admin/admin/counts" >/dev/null

# Set up, with today's block on, so the counts matter and are asked for.
mkdir -p "$XDG_DATA_HOME/Inkfence"
echo '{"setupComplete": true, "blocking": {"alwaysOn": true}}' >"$XDG_DATA_HOME/Inkfence/config.json"

export INKFENCE_SERVER=emulator INKFENCE_EMULATOR_FUNCTIONS=$functions INKFENCE_EMULATOR_STUDIO=$studio
"$INKFENCE" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)

wait_for 20 docked || { xwininfo -root -tree >&2; cat "$work/app.log" >&2; fail "no tray icon docked"; }
echo "docked in the tray"

stored() { [[ "$(secret-tool lookup service com.quillstreak.inkfence.token account emulator)" == "$token" ]]; }

# A link no Sign In asked for, as any page or local process may hand one
# over: refused, with a notice, and nothing stored.
token=$(curl -sf -X POST -d "" "$admin/admin/token" | json "['token']")
timeout 20 "$INKFENCE" "quillstreak-focus-dev://auth?token=$token" || fail "the hand-over did not exit 0"
wait_for 10 shown "Sign-in link not used" || fail "no notice for a link no Sign In asked for"
sleep 1
stored && fail "a link no Sign In asked for signed Inkfence in"
echo "a link no Sign In asked for: refused"

sign_in "$token" || fail "the hand-over did not exit 0"
echo "callback handed over"

wait_for 10 stored || fail "the token is not in the keyring"
echo "token stored in the keyring"

asked() {
    curl -sf "$admin/admin/requests" | python3 -c "
import json, sys
ok = any(r['path'].endswith('/focusWordsToday') and r['authorization'] == 'Bearer $token' for r in json.load(sys.stdin))
sys.exit(0 if ok else 1)"
}
wait_for 10 asked || fail "the emulator was not asked for today's words with the new token"
echo "asked for today's words with the token"

sleep 0.5 # let the confirmation notice paint
import -window root "$ARTIFACTS/signin.png" || true

end_while_blocking "$app"
grep -q "$token" "$work/app.log" && fail "the token appeared in the app's output"
echo "ended by SIGTERM"

# Started by a launcher that hands the link over on the command line, with
# no Inkfence running: the token is gone from the arguments at once.
sign_in_pressed
second=$(curl -sf -X POST -d "" "$admin/admin/token" | json "['token']")
"$INKFENCE" "quillstreak-focus-dev://auth?token=$second" >"$work/app-again.log" 2>&1 &
app=$!
pids+=($app)
wait_for 20 docked || { cat "$work/app-again.log" >&2; fail "no tray icon docked"; }
tr '\0' ' ' <"/proc/$app/cmdline" | grep -c "$second" >/dev/null && fail "the token is in Inkfence's command line"
token=$second
wait_for 10 stored || fail "the link Inkfence was started with did not sign it in"
echo "started with the link: signed in, the token not in its command line"
end_while_blocking "$app"
