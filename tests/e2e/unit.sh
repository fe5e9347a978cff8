#!/usr/bin/env bash
# Whole program under a real systemd user manager, while blocking: started by
# hand it hands over to the unit; kill -9, a user's kill -TERM and kill -STOP
# (past a short watchdog) each bring a new Inkfence that blocks at once and
# quits a blocked app started meanwhile; the graphical session's end stops it
# for good. ROUNDS=n measures SIGKILL to the tray icon and to the first
# blocked app quit n times instead.
# Runs inside desktop-session.sh and user-manager.sh. Needs INKFENCE,
# EMULATOR, FIXTURE_APP and UNIT (the unit for this build).
set -euo pipefail

source "$(dirname "$0")/common.sh"

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share

# The unit as installed, with a watchdog short enough to wait for; a
# session target standing for the desktop's, which starts the graphical
# session as a desktop does.
watchdog=2
units=$XDG_CONFIG_HOME/systemd/user
mkdir -p "$units/inkfence.service.d"
cp "$UNIT" "$units/inkfence.service"
printf '[Service]\nWatchdogSec=%s\n' "$watchdog" >"$units/inkfence.service.d/watchdog.conf"
printf '[Unit]\nBindsTo=graphical-session.target\nBefore=graphical-session.target\n' >"$units/test-session.target"
systemctl --user daemon-reload
systemctl --user start test-session.target

start_emulator "$EMULATOR"
install_distraction 1
systemctl --user set-environment DISPLAY="$DISPLAY" INKFENCE_SERVER=emulator \
    INKFENCE_EMULATOR_FUNCTIONS="$functions" INKFENCE_EMULATOR_STUDIO="$studio"

main_pid() { systemctl --user show -p MainPID --value inkfence.service; }
restarts() { systemctl --user show -p NRestarts --value inkfence.service; }
new_main() { local pid; pid=$(main_pid); [[ $pid != 0 && $pid != "$1" ]] && alive "$pid"; }
unit_state() { systemctl --user is-active inkfence.service || true; }

# Started by hand, as from a menu: it hands over to the unit and leaves.
"$INKFENCE" >"$work/by-hand.log" 2>&1 || { cat "$work/by-hand.log" >&2; fail "the hand-over failed"; }
[[ $(unit_state) == active ]] || fail "started by hand, the unit is $(unit_state)"
wait_for 20 docked || fail "no tray icon docked"
echo "started by hand: handed over to the unit (MainPID $(main_pid))"

# kill -9, a user's kill -TERM, and a stop past the watchdog's time.
back_after() { # signal seconds
    local old; old=$(main_pid)
    kill "-$1" "$old"
    "$distraction" --window Distraction &
    local app=$!
    wait_for "$2" new_main "$old" || fail "SIG$1: no new Inkfence within $2 s ($(unit_state))"
    wait_for 10 panel_says "Distraction is blocked" || fail "SIG$1: no warning for the blocked app"
    wait_for 10 ended "$app" || fail "SIG$1: the blocked app still runs"
    kill -9 "$old" 2>/dev/null || true
    echo "SIG$1: back as $(main_pid), the blocked app warned and quit"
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

back_after 9 3
back_after TERM 3
back_after STOP $((watchdog + 3))
[[ $(restarts) == 3 ]] || fail "the manager counts $(restarts) restarts, not 3"

# The desktop session ends: Inkfence reads its SIGTERM as the session's end
# (a clean exit) and is not started again.
systemctl --user stop test-session.target
wait_for 10 test "$(unit_state)" = inactive || fail "the session's end left the unit $(unit_state)"
[[ $(systemctl --user show -p ExecMainStatus --value inkfence.service) == 0 ]] \
    || fail "the session's SIGTERM was read as a kill"
sleep 2 # RestartSec=1: a restart would have come
[[ $(unit_state) == inactive ]] || fail "the unit came back after the session's end"
echo "the session's end: stopped, not restarted"
