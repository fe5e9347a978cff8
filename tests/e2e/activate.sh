#!/usr/bin/env bash
# Starting Inkfence again shows it, which on a desktop without a tray is the
# only way back: a second `inkfence`, a D-Bus Activate and the app menu's
# entry (the installed entry, activated by its id as a desktop does) show the
# setup assistant until setup is finished and the settings window after,
# also when the user closed or minimised it. A second start that hands over
# an address opens only what the address asks for.
# Runs inside desktop-session.sh. Needs INKFENCE, DESKTOP_FILE, SERVICE_FILE
# and ARTIFACTS.
set -euo pipefail

source "$(dirname "$0")/common.sh"

mkdir -p "$ARTIFACTS"
work=$(mktemp -d)
trap 'kill -TERM $(ours) 2>/dev/null || true; rm -rf "$work"' EXIT

# Installed as a package would: the desktop entry (activated over D-Bus) and
# the D-Bus service file, pointed at this build.
entry=$XDG_DATA_HOME/applications/com.quillstreak.inkfence.desktop
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/dbus-1/services" "$XDG_DATA_HOME/Inkfence"
sed -e "s|^Exec=inkfence |Exec=$INKFENCE |" "$DESKTOP_FILE" >"$entry"
cp "$SERVICE_FILE" "$XDG_DATA_HOME/dbus-1/services/com.quillstreak.inkfence.service"
dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ReloadConfig >/dev/null

bus_call() { # method, arguments...
    gdbus call --session --dest com.quillstreak.inkfence --object-path /com/quillstreak/inkfence \
        --method "org.freedesktop.Application.$1" "${@:2}" >/dev/null
}
# The three ways a user starts Inkfence again.
second_start() { timeout 20 "$INKFENCE" || fail "a second inkfence did not exit 0"; }
bus_activate() { bus_call Activate '{}' || fail "Activate over D-Bus failed"; }
# A desktop starts a DBusActivatable entry by its id, over the bus, as this does.
app_menu() { timeout 20 gapplication launch com.quillstreak.inkfence || fail "gapplication launch failed"; }
hidden() { ! shown "$1"; }

# Asked without starting anything: a call to the name before Inkfence owns
# it would have the bus start a second one from the service file.
owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:com.quillstreak.inkfence | grep -c 'boolean true' >/dev/null
}
start() {
    "$INKFENCE" >"$work/app.log" 2>&1 &
    app=$!
    # Then an Open without addresses, answered from Inkfence's event loop
    # only, so once its start is over.
    wait_for 30 owned && wait_for 30 bus_call Open '@as []' '{}' \
        || { cat "$work/app.log" >&2; fail "Inkfence did not come up"; }
    [[ "$(ours)" == "$app" ]] || fail "more than one Inkfence runs: $(ours)"
}

# Each way in turn, after the window was closed or minimised.
shows_again_each_way() { # title
    local way n=0
    for way in second_start bus_activate app_menu second_start; do
        local close=$((n++ % 2 == 0)) tries=0
        # Under load a window just shown may not be the window manager's yet,
        # and the key or the request goes nowhere: ask again.
        until hidden "$1"; do
            ((tries++ < 3)) || fail "$1 did not go away"
            local id
            id=$(window "$1")
            if ((close)); then
                focus "$id" || true
                timeout 5 xdotool key --clearmodifiers alt+F4 || true
            else
                timeout 5 xdotool windowminimize "$id" || true
            fi
            wait_for 4 hidden "$1" || true
        done
        "$way"
        wait_for 10 shown "$1" || { cat "$work/app.log" >&2; fail "$way did not show $1"; }
        echo "$way shows $1 again"
    done
}

# Before setup is finished: the assistant.
start
wait_for 20 shown "Set Up Inkfence" || fail "a fresh start shows no setup assistant"
shows_again_each_way "Set Up Inkfence"
sleep 0.4 # painted before the picture
import -window root "$ARTIFACTS/activate-setup.png" || true

# An address handed over opens what it asks for and nothing more: after the
# settings link's window is on the screen, the assistant, closed before the
# callback, is still not (the window manager maps in the order asked).
focus "$(window "Set Up Inkfence")"
timeout 5 xdotool key --clearmodifiers alt+F4
wait_for 10 hidden "Set Up Inkfence" || fail "the assistant did not close"
timeout 20 "$INKFENCE" "quillstreak-focus://auth?token=not-a-token" || fail "the hand-over did not exit 0"
timeout 20 "$INKFENCE" "quillstreak-focus://settings" || fail "the settings link's hand-over did not exit 0"
wait_for 10 shown "Inkfence Settings" || fail "the settings link opened no settings window"
hidden "Set Up Inkfence" || fail "handing over an address also showed the assistant"
echo "a handed-over address shows only what it asks for"

# Once set up: the settings window.
kill -TERM "$app"
wait_for 10 ended "$app" || fail "SIGTERM did not end the app"
wait "$app" || fail "the app exited with status $?"
echo '{"setupComplete": true}' >"$XDG_DATA_HOME/Inkfence/config.json"
start
second_start
wait_for 10 shown "Inkfence Settings" || fail "a second start after setup shows no settings window"
shows_again_each_way "Inkfence Settings"
hidden "Set Up Inkfence" || fail "the assistant showed after setup was finished"
sleep 0.4
import -window root "$ARTIFACTS/activate-settings.png" || true

kill -TERM "$app"
wait_for 10 ended "$app" || fail "SIGTERM did not end the app"
wait "$app" || fail "the app exited with status $?"
echo "ended by SIGTERM"
