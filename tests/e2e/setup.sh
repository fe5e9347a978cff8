#!/usr/bin/env bash
# A new user's first start, as a person goes through it: a fresh home starts
# Inkfence with the setup assistant open, docked in the real tray. Signing in
# hands the emulator's callback over (as the browser would) and the token
# lands in the keyring; the goals and a website are typed, and Start ends it.
# The configuration then holds what was chosen, today's block is on (the
# emulator is asked for today's words), and the settings link opens the
# settings window. A screenshot of every step.
# Runs inside desktop-session.sh. Needs INKFENCE, EMULATOR and ARTIFACTS.
set -euo pipefail

source "$(dirname "$0")/common.sh"
shot() { sleep 0.4; import -window root "$ARTIFACTS/setup-$1.png" || fail "no screenshot $1"; }
key() { timeout 5 xdotool key --clearmodifiers "$@"; sleep 0.3; }
typed() { timeout 10 xdotool type --delay 30 "$1"; sleep 0.2; }
# Clicks a point given from the window's bottom-right corner, where the
# footer's buttons are, whatever the step's content.
click_from_corner() { # window, dx, dy
    local x y w h
    # The client area's own place: xdotool's geometry may count the frame.
    eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
                                      /Width:/ {print "w=" $2} /Height:/ {print "h=" $2}')"
    timeout 5 xdotool mousemove $((x + w - $2)) $((y + h - $3)) click 1
    sleep 0.3
}
words_asked() {
    curl -sf "$admin/admin/requests" | python3 -c "
import json, sys
print(sum(1 for r in json.load(sys.stdin) if r['path'].endswith('/focusWordsToday') and r['authorization'] == 'Bearer $token'))"
}

mkdir -p "$ARTIFACTS"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

start_emulator "$EMULATOR"
curl -sf -X POST -d '{"words":120}' "$admin/admin/counts" >/dev/null

config=$XDG_DATA_HOME/Inkfence/config.json
[[ ! -e "$config" ]] || fail "the home is not fresh"
export INKFENCE_SERVER=emulator INKFENCE_EMULATOR_FUNCTIONS=$functions INKFENCE_EMULATOR_STUDIO=$studio
"$INKFENCE" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)

wait_for 20 docked || { cat "$work/app.log" >&2; fail "no tray icon docked"; }
wait_for 20 shown "Set Up Inkfence" || { cat "$work/app.log" >&2; fail "a fresh start shows no setup assistant"; }
setup=$(window "Set Up Inkfence")
echo "a fresh start shows the setup assistant"
shot 1-welcome

# Signing in: the browser's round trip ends by handing Inkfence the callback.
token=$(curl -sf -X POST -d "" "$admin/admin/token" | json "['token']")
sign_in "$token" || fail "the hand-over did not exit 0"
stored() { [[ "$(secret-tool lookup service com.quillstreak.inkfence.token account emulator)" == "$token" ]]; }
wait_for 10 stored || fail "the token is not in the keyring"
echo "signed in; the token is in the keyring"
shot 1-connected

# Signed in, Continue is the default button.
focus "$setup"
key Return
# The words field has the keyboard with its text selected.
typed 750
key Tab
typed 20
shot 2-goal
key Return
shot 3-apps
key Return
# The site field is the first to take Tab on the websites step.
key Tab
typed "News.Example.com/today"
key Return
shot 4-websites
# Return in the site field only adds the site; Continue is clicked.
click_from_corner "$setup" 60 36
shot 5-tabs
key Return
shot 6-ready
asked_before=$(words_asked)
key Return
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Set Up Inkfence\$' >/dev/null" \
    || fail "Start did not end the assistant"
echo "finished with Start"

# From now on the desktop starts this very program at login.
autostart=$XDG_CONFIG_HOME/autostart/com.quillstreak.inkfence.desktop
[[ -f "$autostart" ]] || fail "finishing setup wrote no autostart entry"
desktop-file-validate "$autostart" || fail "desktop-file-validate rejects the autostart entry"
grep -qxF "TryExec=$INKFENCE" "$autostart" || fail "the autostart entry does not start $INKFENCE: $(cat "$autostart")"
echo "Inkfence starts at login"

python3 - "$config" <<'PY' || fail "the configuration does not hold what was chosen: $(cat "$config")"
import datetime, json, sys
c = json.load(open(sys.argv[1]))
assert c["setupComplete"] is True, c
assert c["goal"] == 750 and c["minutesGoal"] == 20, c
assert c["blockedDomains"] == ["facebook.com", "instagram.com", "twitter.com", "reddit.com", "youtube.com",
                               "news.example.com"], c
assert c["blocking"].get("startedDay") == datetime.date.today().strftime("%Y%m%d"), c
PY
echo "the configuration holds what was chosen, with today's block on"
more_asked() { (($(words_asked) > asked_before)); }
wait_for 10 more_asked || fail "blocking is not on: today's words were not asked for after Start"
echo "blocking: today's words are asked for"

# The settings link, handed over as the desktop would.
timeout 20 "$INKFENCE" "quillstreak-focus://settings" || fail "the settings link's hand-over did not exit 0"
wait_for 10 shown "Inkfence Settings" || fail "the settings link opened no settings window"
echo "the settings link opens the settings window"
shot settings

end_while_blocking "$app"
grep -q "$token" "$work/app.log" && fail "the token appeared in the app's output"
echo "ended by SIGTERM"
