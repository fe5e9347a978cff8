#!/usr/bin/env bash
# Whole program under a real systemd user manager, while blocking: started by
# hand it hands over to the unit; kill -9, a user's kill -TERM, kill -STOP
# (past a short watchdog) and a user's `systemctl --user stop` each bring a
# new Inkfence that blocks at once and quits a blocked app started meanwhile;
# the graphical session's end, Quit with the phrase typed while blocking, and
# Quit or a user's stop once the goal is met each stop it for good; beside an
# Inkfence of another install the unit waits for it; a user's mask or
# drop-in of the unit, then a kill, is undone and changes nothing, and so
# is an edit of today's kept files and the configuration, or of the
# manager's environment, after a kill and before the restart. ROUNDS=n
# measures SIGKILL to the tray icon and to the first blocked app quit n
# times instead. Runs inside desktop-session.sh and user-manager.sh. Needs
# INKFENCE, EMULATOR, FIXTURE_APP and UNIT (the unit for this build).
set -euo pipefail

source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/traymenu.sh"

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share

# The unit as installed (where a folder install in ~/.local puts it), with a
# watchdog short enough to wait for; a session target standing for the
# desktop's, which starts the graphical session as a desktop does.
watchdog=2
units=$XDG_DATA_HOME/systemd/user
mkdir -p "$units"
sed "s/^WatchdogSec=.*/WatchdogSec=$watchdog/" "$UNIT" >"$units/inkfence.service"
grep -qx "WatchdogSec=$watchdog" "$units/inkfence.service" || fail "the unit sets no watchdog to shorten"
printf '[Unit]\nBindsTo=graphical-session.target\nBefore=graphical-session.target\n' >"$units/test-session.target"
systemctl --user daemon-reload
systemctl --user start test-session.target

# The login's unlocked keyring, on the manager's bus, where Inkfence keeps
# its token.
printf 'inkfence' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
start_emulator "$EMULATOR"
install_distraction 1
systemctl --user set-environment DISPLAY="$DISPLAY" INKFENCE_SERVER=emulator \
    INKFENCE_EMULATOR_FUNCTIONS="$functions" INKFENCE_EMULATOR_STUDIO="$studio"

main_pid() { systemctl --user show -p MainPID --value inkfence.service; }
restarts() { systemctl --user show -p NRestarts --value inkfence.service; }
new_main() { local pid; pid=$(main_pid); [[ $pid != 0 && $pid != "$1" ]] && alive "$pid"; }
unit_state() { systemctl --user is-active inkfence.service || true; }
unit_is() { [[ $(unit_state) == "$1" ]]; }

# Started by hand, as from a menu: it hands over to the unit and leaves.
"$INKFENCE" >"$work/by-hand.log" 2>&1 || { cat "$work/by-hand.log" >&2; fail "the hand-over failed"; }
[[ $(unit_state) == active ]] || fail "started by hand, the unit is $(unit_state)"
wait_for 20 docked || fail "no tray icon docked"
echo "started by hand: handed over to the unit (MainPID $(main_pid))"

# kill -9, a user's kill -TERM, a stop past the watchdog's time, and the
# user stopping the unit through the manager.
back_after() { # what seconds command...: the command ends Inkfence $old
    local what=$1 seconds=$2; shift 2
    old=$(main_pid)
    "$@"
    "$distraction" --window Distraction &
    local app=$!
    wait_for "$seconds" new_main "$old" || fail "$what: no new Inkfence within $seconds s ($(unit_state))"
    wait_for 10 panel_says "Distraction is blocked" || fail "$what: no warning for the blocked app"
    wait_for 10 ended "$app" || fail "$what: the blocked app still runs"
    kill -9 "$old" 2>/dev/null || true
    echo "$what: back as $(main_pid), the blocked app warned and quit"
}
signal() { kill "-$1" "$old"; }
user_stop() {
    if timeout 10 systemctl --user stop inkfence.service 2>/dev/null; then
        fail "the user's stop went through ($(unit_state))"
    fi
}

if [[ -n ${ROUNDS:-} ]]; then
    for _ in $(seq "$ROUNDS"); do
        old=$(main_pid)
        wait_for 10 docked || fail "no tray icon before the kill"
        start=$(date +%s%N)
        kill -9 "$old"
        "$distraction" --window Distraction &
        app=$!
        # The old icon goes with the killed process's X connection, long
        # before RestartSec=1 brings a new process.
        wait_for 10 new_main "$old" && wait_for 10 docked || fail "no new tray icon"
        icon=$(date +%s%N)
        wait_for 10 ended "$app" || fail "the blocked app still runs"
        quit=$(date +%s%N)
        echo "figure: icon $(((icon - start) / 1000000)) ms, app quit $(((quit - start) / 1000000)) ms"
    done
    exit 0
fi

# The unit masked or told not to restart, by the user's own files, then a
# kill: Inkfence undoes the files before the manager's reload applies them.
user_units=$XDG_CONFIG_HOME/systemd/user
mask_and_kill() { systemctl --user "$@" mask inkfence.service >/dev/null 2>&1; kill -9 "$old"; }
no_restart_and_kill() { # folder [drop-in folder]: made beside, moved in whole
    rm -rf "$work/dropins"
    mkdir -p "$work/dropins" "$1"
    printf '[Service]\nRestart=no\n' >"$work/dropins/override.conf"
    mv "$work/dropins" "$1/${2:-inkfence.service.d}"
    systemctl --user daemon-reload
    kill -9 "$old"
}
edit_and_kill() { # as `systemctl --user edit` does, with an editor that writes Restart=no
    SYSTEMD_EDITOR="sh -c 'printf \"[Service]\\nRestart=no\\n\" >\"\$1\"' editor" \
        systemctl --user edit inkfence.service >/dev/null 2>&1 || true
    kill -9 "$old"
}
undone() {
    local folder
    [[ ! -e $user_units/inkfence.service ]] || return 1
    for folder in "$user_units" "$XDG_RUNTIME_DIR/systemd/user" "$XDG_RUNTIME_DIR/systemd/transient" "$units"; do
        [[ ! -e $folder/inkfence.service.d && ! -e $folder/service.d/override.conf ]] || return 1
    done
}

back_after SIGKILL 3 signal 9
back_after SIGTERM 3 signal TERM
back_after SIGSTOP $((watchdog + 3)) signal STOP
[[ $(restarts) == 3 ]] || fail "the manager counts $(restarts) restarts, not 3"

# A kill, and before the restart the user's edits of what Inkfence keeps:
# today's rules and who was asked deleted, the configuration loosened.
# What the manager keeps for Inkfence can't be written, even through /proc.
state=${XDG_STATE_HOME:-$HOME/.local/state}/Inkfence
config=$XDG_DATA_HOME/Inkfence/config.json
loosen_and_kill() {
    local fd kept=0 manager
    manager=$(ps -o ppid= -p "$old" | tr -d ' ')
    for fd in /proc/"$manager"/fd/*; do
        [[ $(readlink "$fd") == "/memfd:inkfence-state"* ]] || continue
        kept=1
        if (echo '{}' >"$fd") 2>/dev/null; then fail "what Inkfence keeps apart could be written through $fd"; fi
    done
    ((kept)) || fail "Inkfence keeps nothing apart from its files"
    kill -9 "$old"
    rm -f "$state/today.json" "$state/browsers.json"
    python3 - "$config" <<'PY'
import json, sys
config = json.load(open(sys.argv[1]))
config.update(blockedApps=[], blocking={"alwaysOn": False})
json.dump(config, open(sys.argv[1], "w"))
PY
}
listed() { python3 -c 'import json,sys; sys.exit("com.example.Distraction" not in json.load(open(sys.argv[1]))["blockedApps"])' "$config"; }
back_after "kill -9, then today's rules deleted and the list emptied" 3 loosen_and_kill
listed || fail "the emptied list stayed"
wait_for 10 panel_says "Configuration file changed" || fail "no notice that the emptied list waits for tomorrow"
[[ -s $state/today.json ]] || fail "today's rules were not put back"
back_after "the same again" 3 loosen_and_kill

# The manager's environment changed, then a kill: another data and state
# folder (no configuration), a time zone where it is another day, a
# display that isn't there and a library folder. The restarted Inkfence
# runs with the variables its first run had.
changed=(XDG_DATA_HOME XDG_STATE_HOME TZ DISPLAY LD_LIBRARY_PATH)
manager_env=$(systemctl --user show-environment)
# A library folder whose Qt is an empty file: the loader gives up before
# Inkfence runs at all.
mkdir -p "$work/broken"
: >"$work/broken/libQt6Core.so.6"
elsewhere_and_kill() {
    systemctl --user set-environment XDG_DATA_HOME="$work/elsewhere" XDG_STATE_HOME="$work/elsewhere" \
        TZ=Etc/GMT-14 DISPLAY=:99 LD_LIBRARY_PATH="$work/broken"
    kill -9 "$old"
}
back_after "another data folder, zone, display and library folder in the manager's environment, then kill -9" 3 \
    elsewhere_and_kill
for variable in XDG_DATA_HOME XDG_STATE_HOME TZ LD_LIBRARY_PATH; do
    [[ $(tr '\0' '\n' <"/proc/$(main_pid)/environ" | grep "^$variable=" || true) \
        == "$(grep "^$variable=" <<<"$manager_env" || true)" ]] \
        || fail "the restarted Inkfence runs with $(tr '\0' '\n' <"/proc/$(main_pid)/environ" | grep "^$variable=")"
done
systemctl --user unset-environment "${changed[@]}"
for variable in "${changed[@]}"; do
    if line=$(grep "^$variable=" <<<"$manager_env"); then systemctl --user set-environment "$line"; fi
done
back_after "systemctl --user mask, then kill -9" 3 mask_and_kill
back_after "systemctl --user mask --runtime, then kill -9" 3 mask_and_kill --runtime
back_after "a drop-in with Restart=no, then kill -9" 3 no_restart_and_kill "$user_units"
back_after "a runtime drop-in with Restart=no, then kill -9" 3 no_restart_and_kill "$XDG_RUNTIME_DIR/systemd/user"
back_after "systemctl --user edit with Restart=no, then kill -9" 3 edit_and_kill
back_after "a transient drop-in with Restart=no, then kill -9" 3 no_restart_and_kill "$XDG_RUNTIME_DIR/systemd/transient"
back_after "a drop-in with Restart=no beside the installed unit, then kill -9" 3 no_restart_and_kill "$units"
back_after "a drop-in for every service with Restart=no, then kill -9" 3 no_restart_and_kill "$user_units" service.d
[[ -e $user_units/service.d/override.conf.inkfence-off ]] || fail "the drop-in for every service was not kept aside"
undone || fail "the user's unit files are still there: $(ls -R "$user_units" "$XDG_RUNTIME_DIR/systemd/user" 2>&1)"
[[ $(systemctl --user show -p Restart --value inkfence.service) == always ]] || fail "the unit no longer restarts"
back_after "systemctl --user stop" 3 user_stop

# Stopped for good: inactive, not "activating" as while a restart is due,
# and no restart since $2 (a stop through the manager sets the count back).
stays_quit() { # what restarts-before
    wait_for 10 unit_is inactive || fail "$1 left the unit $(unit_state)"
    (($(restarts) <= $2)) || fail "$1: the manager restarted Inkfence ($(restarts) restarts, $2 before)"
}

# The desktop session ends: Inkfence reads its SIGTERM as the session's end
# (a clean exit) and is not started again.
before=$(restarts)
systemctl --user stop test-session.target
stays_quit "the session's end" "$before"
[[ $(systemctl --user show -p ExecMainStatus --value inkfence.service) == 0 ]] \
    || fail "the session's SIGTERM was read as a kill"
echo "the session's end: stopped, not restarted"

# A new session, still blocking: Quit asks for the phrase, and once it is
# typed Inkfence ends and stays ended.
systemctl --user start test-session.target inkfence.service
before=$(restarts) pid=$(main_pid)
choose_quit || fail "the tray icon's menu did not open"
wait_for 20 phrase_window || fail "Quit did not ask for the phrase while blocking"
alive "$pid" || fail "Quit ended Inkfence without the phrase"
type_phrase "I am choosing short-term entertainment over the book I said I wanted to write. \
I have written 0 of my 500 words today, and I am deciding that quitting Inkfence matters more than my story." \
    || fail "the phrase window could not be typed in"
wait_for 10 ended "$pid" || fail "the typed phrase did not end Inkfence"
stays_quit "Quit with the phrase" "$before"
echo "Quit with the phrase: stopped, not restarted"

# The goal met, so nothing is blocked: Quit ends Inkfence at once, for good.
systemctl --user start inkfence.service
before=$(restarts) pid=$(main_pid) asked=$(requests)
curl -sf -X POST -d '{"words":600}' "$admin/admin/counts" >/dev/null
token=$(curl -sf -X POST -d "" "$admin/admin/token" | json "['token']")
sign_in "$token" || fail "the sign-in hand-over failed"
wait_for 10 asked_more_than "$asked" || fail "Inkfence did not ask for today's words"
choose_quit || fail "the tray icon's menu did not open"
wait_for 10 ended "$pid" || fail "Quit did not end Inkfence once the goal was met ($(phrase_window >/dev/null && echo "it asked for the phrase"))"
stays_quit "Quit while not blocking" "$before"
echo "Quit while not blocking: stopped, not restarted"

# Still nothing blocked: a user's stop through the manager stays, as Quit.
systemctl --user start inkfence.service
before=$(restarts)
timeout 10 systemctl --user stop inkfence.service || fail "a stop while nothing is blocked was cancelled"
stays_quit "a stop while nothing is blocked" "$before"
echo "a user's stop while nothing is blocked: stopped, not restarted"

# An Inkfence started by hand from another install holds the claim when the
# unit starts: the unit's Inkfence waits for it, with no restart loop, and
# takes over, blocking, once it is killed.
curl -sf -X POST -d '{"words":0}' "$admin/admin/counts" >/dev/null
cp "$INKFENCE" "$work/inkfence"
"$work/inkfence" >"$work/other.log" 2>&1 &
other=$!
pids+=("$other")
wait_for 20 docked || { cat "$work/other.log" >&2; fail "the other install's Inkfence did not dock"; }
timeout 20 systemctl --user start inkfence.service || fail "the unit did not start beside another Inkfence"
pid=$(main_pid)
kill -9 "$other"
"$distraction" --window Distraction &
app=$!
wait_for 10 panel_says "Distraction is blocked" || fail "the unit's Inkfence did not take over"
wait_for 10 ended "$app" || fail "the unit's Inkfence did not quit the blocked app"
[[ $(main_pid) == "$pid" && $(restarts) == 0 ]] \
    || fail "the unit's Inkfence was restarted while it waited ($(restarts) restarts)"
# Its wait must not cost it the session bus, where links reach it.
gdbus call --session --dest com.quillstreak.inkfence --object-path /com/quillstreak/inkfence \
    --method org.freedesktop.Application.Activate '{}' >/dev/null \
    || fail "the unit's Inkfence that waited is not on the session bus"
echo "beside another Inkfence: waited, no restarts, took over once it was killed"
