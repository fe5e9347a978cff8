# What the whole-program scripts share: failing, waiting, what is on the
# screen, whether a process runs, reading JSON, and the writing-service
# emulator on free loopback ports. Sourced; the script keeps its own $work
# folder and pids array, which start_emulator uses.

fail() { echo "FAIL: $*" >&2; exit 1; }

wait_for() { # seconds, command...
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

# A window titled $1 is on the screen (grep -c reads to the end: an early
# exit would SIGPIPE xwininfo).
panel_says() { xwininfo -root -tree | grep -c "\"$1\"" >/dev/null; }
# Inkfence's icon is docked in the tray.
docked() { xwininfo -root -tree | grep -A8 '"panel"' | grep -ci 'inkfence' >/dev/null; }
# The id of the visible window with exactly this title; awk reads to the end
# so xdotool never meets a closed pipe.
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | awk 'NR == 1'; }
shown() { [[ -n "$(window "$1")" ]]; }
# Gives window $1 the keyboard.
focus() { timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || timeout 5 xdotool windowfocus --sync "$1"; }

# The Inkfence processes of this session: other tests may run an Inkfence of
# their own at the same time, with a runtime folder of their own.
ours() {
    local pid
    for pid in $(pgrep -x inkfence); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && echo "$pid"
    done
    return 0
}

# Process $1 runs: not ended, not a zombie. One that ends while it is looked
# at reads as ended.
alive() { kill -0 "$1" 2>/dev/null && grep -qs '^State:[[:space:]]*[^Z[:space:]]' "/proc/$1/status"; }
ended() { ! alive "$1"; }

# end_while_blocking PID: a user's SIGTERM while blocking ends the run as a
# failure (1), for the service manager to start Inkfence again; a crash
# would say otherwise.
end_while_blocking() {
    kill -TERM "$1"
    wait_for 10 ended "$1" || fail "SIGTERM did not end Inkfence"
    local status=0
    wait "$1" || status=$?
    ((status == 1)) || fail "SIGTERM while blocking: Inkfence exited with status $status, not 1"
}

json() { python3 -c "import json,sys; print(json.load(sys.stdin)$1)"; }

# start_emulator PROGRAM: sets functions, studio and admin.
start_emulator() {
    "$1" --functions-port 0 --studio-port 0 >"$work/ready" &
    pids+=($!)
    wait_for 10 test -s "$work/ready" || fail "the emulator did not start"
    functions=$(json "['functions']" <"$work/ready")
    studio=$(json "['studio']" <"$work/ready")
    admin=${functions%/quillstreak-dev/*}
}

# start_inkfence [LOG]: starts $INKFENCE, its output added to $work/LOG
# (app.log), and waits for its tray icon; sets app.
start_inkfence() {
    local log=$work/${1:-app.log}
    "$INKFENCE" >>"$log" 2>&1 &
    app=$!
    pids+=($app)
    wait_for 20 docked || { cat "$log" >&2; fail "no tray icon docked"; }
}

# sign_in_new [ASKED]: signs in with a new token of the emulator's, and waits
# for Inkfence to ask for today's words more than ASKED (0) times in all.
sign_in_new() {
    token=$(curl -sf -X POST -d "" "$admin/admin/token" | json "['token']")
    sign_in "$token" || fail "the sign-in hand-over failed"
    wait_for 10 asked_more_than "${1:-0}" || fail "Inkfence did not ask for today's words"
}

# start_page_server: the test's loopback server of *.test pages, which logs
# every request to $work/pages.log; sets port, and page HOST [PATH] gives
# the address of a page.
start_page_server() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/pages.py" "$work/pages.log" >"$work/pages.port" &
    pids+=($!)
    wait_for 20 test -s "$work/pages.port" || fail "the page server did not start"
    port=$(cat "$work/pages.port")
}
page() { echo "http://$1:$port${2:-/}"; }

# need_own_processes: skips a test whose Inkfence quits every browser it can
# see, unless it runs in a process namespace of its own.
need_own_processes() {
    if [[ "${INKFENCE_SESSION_PROCESSES:-}" != own ]]; then
        echo "SKIP: no process namespace of its own here; this Inkfence would quit other tests' browsers"
        exit 77
    fi
}

# sign_in_pressed: what pressing Sign In leaves behind, as a user's press in
# the menu or a window would: Inkfence takes a sign-in link only in the 15
# minutes after one, and one link for each.
sign_in_pressed() {
    local state=${XDG_STATE_HOME:-$HOME/.local/state}/Inkfence
    mkdir -p "$state"
    printf '{"requested":"%s"}' "$(date -u +%Y-%m-%dT%H:%M:%S.000Z)" >"$state/signin.json"
}
# sign_in TOKEN: Sign In pressed, and the browser's round trip ending as the
# scheme handler does: a second inkfence hands the callback over. Needs
# INKFENCE.
sign_in() {
    sign_in_pressed
    timeout 20 "$INKFENCE" "quillstreak-focus-dev://auth?token=$1"
}

# How many requests the emulator has had.
requests() { curl -sf "$admin/admin/requests" | json ".__len__()"; }
asked_more_than() { (($(requests) > $1)); }

# own_copy PATH: a copy of the fixture app at PATH that is a program of its
# own: Inkfence knows a program by its build-id, and other tests running
# beside this one start the fixture program too (what this Inkfence blocks
# must not be theirs).
own_copy() {
    cp "$FIXTURE_APP" "$1"
    "$(dirname "${BASH_SOURCE[0]}")/fresh-build-id.py" "$1" >/dev/null || fail "no build-id of its own for $1"
}

# install_distraction WARNING_SECONDS: the stand-in app "Distraction",
# installed like any desktop app from a copy of its own, and Inkfence set up
# to block it: today's block always on, a 500-word goal. Sets distraction.
# Needs FIXTURE_APP and work.
install_distraction() {
    distraction=$work/distraction
    own_copy "$distraction"
    mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/Inkfence"
    cat >"$XDG_DATA_HOME/applications/com.example.Distraction.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Distraction
Exec=$distraction --window Distraction
DESKTOP
    cat >"$XDG_DATA_HOME/Inkfence/config.json" <<JSON
{"setupComplete": true, "blocking": {"alwaysOn": true}, "goal": 500,
 "blockedApps": ["com.example.Distraction"], "blockedDomains": [], "warningSeconds": $1}
JSON
}
