#!/usr/bin/env bash
# Whole program, an app known by what it runs: Inkfence blocking the
# stand-in app "Distraction" (and a Python app) with a one-second warning.
# Every way of starting Distraction's program as something else is warned
# and quit after the warning: under another entry of the same program, with
# another app's launch variables or scope, by a late exec, as a renamed
# copy (run by the dynamic loader too), through a link named like a session
# program, with its entry renamed to
# "Quillstreak …", hidden or deleted. Left
# alone: an unrelated program, another script of python3, and another app
# started with Distraction's own launch variables or in its scope.
# Runs inside desktop-session.sh. Needs INKFENCE, EMULATOR, FIXTURE_APP and
# ARTIFACTS.
set -euo pipefail

source "$(dirname "$0")/common.sh"

mkdir -p "$ARTIFACTS"
work=$(mktemp -d)
pids=()
scopes=()
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    local scope
    for scope in "${scopes[@]}"; do
        echo 1 >"$scope/cgroup.kill" 2>/dev/null || true
        wait_for 5 rmdir "$scope" || true
    done
    [[ -z ${cgroup_parent:-} ]] || rmdir "$cgroup_parent" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_emulator "$EMULATOR"
curl -sf -X POST -d '{"words":120}' "$admin/admin/counts" >/dev/null

install_distraction 1
apps=$XDG_DATA_HOME/applications
# Distraction is installed for the whole system (a data folder after the
# user's), so that an entry in the user's folder can override it.
system=$work/system
mkdir -p "$system/applications"
mv "$apps/com.example.Distraction.desktop" "$system/applications/"
export XDG_DATA_DIRS=$system:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}

entry() { # FILE NAME EXEC
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\n' "$2" "$3" >"$1"
}
# Other apps, each a program of its own, and a blocked Python app.
own_copy "$work/other"
entry "$apps/com.example.Other.desktop" Other "$work/other"
own_copy "$work/notes-program"
entry "$apps/notes.desktop" Notes "$work/notes-program"
printf 'import time\ntime.sleep(600)\n' >"$work/pyapp.py"
cp "$work/pyapp.py" "$work/other.py"
entry "$apps/org.example.PyApp.desktop" PyApp "python3 $work/pyapp.py"
# Read before Distraction's own entry: the first entry naming its program.
entry "$apps/aaa-notes.desktop" "Notes Too" "$distraction --window Notes"
python3 - "$XDG_DATA_HOME/Inkfence/config.json" <<'PY'
import json, sys
path = sys.argv[1]
config = json.load(open(path))
config["blockedApps"].append("org.example.PyApp")
json.dump(config, open(path, "w"))
PY

export INKFENCE_SERVER=emulator INKFENCE_EMULATOR_FUNCTIONS=$functions INKFENCE_EMULATOR_STUDIO=$studio
start_inkfence
sign_in_new

# What Distraction runs is recorded with the list at start.
recorded() {
    python3 -c 'import json,sys; c=json.load(open(sys.argv[1])); sys.exit(sys.argv[2] not in c["blockedAppPrograms"]["com.example.Distraction"]["paths"])' \
        "$XDG_DATA_HOME/Inkfence/config.json" "$distraction"
}
wait_for 10 recorded || fail "Distraction's program was not recorded in the configuration"

# The panel stays after a warning, unmapped: only a mapped one is up.
shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null; }
no_warning() { ! shown '.* is blocked'; }
shown_titles() { xdotool search --onlyvisible --name ' is blocked' getwindowname %@ 2>/dev/null | paste -sd, || true; }

# blocked CASE TITLE COMMAND...: the command's process is warned with TITLE
# and quit once the warning is over.
blocked() {
    local what=$1 title=$2
    shift 2
    wait_for 10 no_warning || fail "$what: the last warning is still up"
    "$@" &
    local pid=$!
    pids+=($pid)
    wait_for 10 shown "$title" || fail "$what: no warning \"$title\" ($(shown_titles))"
    alive "$pid" || fail "$what: quit before its warning was over"
    wait_for 10 ended "$pid" || fail "$what: still runs after its warning"
    wait "$pid" 2>/dev/null || true
    echo "$what: warned and quit"
}

# left_alone CASE COMMAND...: runs on, unwarned, past a late exec's round
# and a warning's time.
left_alone() {
    local what=$1
    shift
    wait_for 10 no_warning || fail "$what: the last warning is still up"
    "$@" &
    local pid=$!
    pids+=($pid)
    sleep 4
    alive "$pid" || fail "$what: was quit"
    no_warning || fail "$what: was warned"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$what: left alone"
}

blocked "another entry of its program" "Distraction is blocked" "$distraction" --window Notes
blocked "another app's launch variables" "Distraction is blocked" \
    env GIO_LAUNCHED_DESKTOP_FILE="$apps/notes.desktop" \
    sh -c 'export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec "$0" --window Variables' "$distraction"
blocked "a late exec" "Distraction is blocked" sh -c 'sleep 3; exec "$0"' "$distraction"
blocked "a late exec with a window" "Distraction is blocked" sh -c 'sleep 3; exec "$0" --window Late' "$distraction"
cp "$distraction" "$work/notes"
blocked "a renamed copy" "Distraction is blocked" "$work/notes" --window Notes
# Named like an interpreter or a shared launcher, whose programs are never
# taken as an app's: the copy is still known by what it holds.
for name in python3 flatpak ld-linux-x86-64.so.2; do
    cp "$distraction" "$work/$name"
    blocked "a copy named $name" "Distraction is blocked" "$work/$name" --window "$name"
done
# A link named like a session program sets the process's name, not what it
# runs.
ln -s "$distraction" "$work/Xorg"
blocked "a link named like a session program" "Distraction is blocked" "$work/Xorg" --window Xorg
loader=/lib64/ld-linux-x86-64.so.2
if [[ -x $loader ]]; then
    blocked "a copy run by the dynamic loader" "Distraction is blocked" "$loader" "$work/notes" --window Loaded
fi

left_alone "an unrelated program" "$work/other" --window Other
blocked "the Python app" "PyApp is blocked" python3 "$work/pyapp.py"
left_alone "another python3 script" python3 "$work/other.py"
left_alone "another app with Distraction's launch variables" \
    env GIO_LAUNCHED_DESKTOP_FILE="$system/applications/com.example.Distraction.desktop" \
    sh -c 'export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec "$0" --window Other' "$work/other"

# App scopes: a real cgroup named as a desktop launcher names them (no user
# service manager runs here to make one).
cgroup_root=$(awk '$9 == "cgroup2" { print $5; exit }' /proc/self/mountinfo)
if [[ -n $cgroup_root ]] && mkdir "$cgroup_root/inkfence-e2e-$$" 2>/dev/null; then
    cgroup_parent=$cgroup_root/inkfence-e2e-$$
    mkdir "$cgroup_parent/app-notes-1.scope" "$cgroup_parent/app-com.example.Distraction-2.scope"
    scopes+=("$cgroup_parent/app-notes-1.scope" "$cgroup_parent/app-com.example.Distraction-2.scope")
    blocked "another app's scope" "Distraction is blocked" "$distraction" --cgroup "${scopes[0]}" --window Scoped
    left_alone "another app in Distraction's scope" "$work/other" --cgroup "${scopes[1]}" --window Other
else
    echo "app scopes: not tried, no writable cgroup tree"
fi

# The entry changed under Inkfence: read again a moment after it changes.
reread() { sleep 1.5; }
entry "$apps/com.example.Distraction.desktop" "Quillstreak Distraction" "$distraction --window Distraction"
reread
blocked "an entry named Quillstreak" "Quillstreak Distraction is blocked" "$distraction" --window Quill
# Replaced whole, as editors save: the folder changes, which Inkfence watches.
printf '[Desktop Entry]\nType=Application\nName=Distraction\nHidden=true\n' >"$work/hidden.desktop"
mv "$work/hidden.desktop" "$apps/com.example.Distraction.desktop"
reread
blocked "the entry hidden" "Distraction is blocked" "$distraction" --window Hidden
rm "$apps/com.example.Distraction.desktop" "$system/applications/com.example.Distraction.desktop"
reread
blocked "the entry deleted" "com.example.Distraction is blocked" "$distraction" --window Deleted
recorded || fail "the record went with the entry"

end_while_blocking "$app"
