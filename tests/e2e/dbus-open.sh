#!/usr/bin/env bash
# The desktop hands Inkfence an address over D-Bus: with the installed desktop
# entry and D-Bus service file, `gio open` on a sign-in callback starts
# Inkfence through the bus and delivers the address to it, and a second one
# reaches the running Inkfence. The token never shows in an Inkfence command
# line. Runs inside desktop-session.sh. Needs INKFENCE, EMULATOR, DESKTOP_FILE,
# SERVICE_FILE and ARTIFACTS.
set -euo pipefail

source "$(dirname "$0")/common.sh"

mkdir -p "$ARTIFACTS"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; kill -TERM $(ours) 2>/dev/null || true; rm -rf "$work"' EXIT

start_emulator "$EMULATOR"

mkdir -p "$XDG_DATA_HOME/Inkfence"
echo '{"setupComplete": true, "blocking": {"alwaysOn": true}}' >"$XDG_DATA_HOME/Inkfence/config.json"

# Install the desktop entry and the D-Bus service file as a package would,
# pointed at this build, with the emulator's callback scheme added.
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/dbus-1/services"
sed -e "s|^Exec=inkfence |Exec=$INKFENCE |" \
    -e 's|^MimeType=\(.*\)$|MimeType=\1x-scheme-handler/quillstreak-focus-dev;|' \
    "$DESKTOP_FILE" >"$XDG_DATA_HOME/applications/com.quillstreak.inkfence.desktop"
grep -q '^DBusActivatable=true$' "$XDG_DATA_HOME/applications/com.quillstreak.inkfence.desktop" \
    || fail "the desktop entry does not say DBusActivatable=true"
cp "$SERVICE_FILE" "$XDG_DATA_HOME/dbus-1/services/com.quillstreak.inkfence.service"
printf '[Default Applications]\nx-scheme-handler/quillstreak-focus-dev=com.quillstreak.inkfence.desktop\n' \
    >"$XDG_CONFIG_HOME/mimeapps.list"
dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ReloadConfig >/dev/null
# What the bus starts gets the bus's environment, not ours.
dbus-update-activation-environment INKFENCE_SERVER=emulator INKFENCE_EMULATOR_FUNCTIONS="$functions" \
    INKFENCE_EMULATOR_STUDIO="$studio"

[[ -z "$(ours)" ]] || fail "an Inkfence runs before the test started one"

stored() { [[ "$(secret-tool lookup service com.quillstreak.inkfence.token account emulator)" == "$1" ]]; }
token_in_cmdlines() { # token: true when an Inkfence process shows it in its command line
    local pid
    for pid in $(ours); do
        tr '\0' ' ' <"/proc/$pid/cmdline" | grep -c "$1" >/dev/null && return 0
    done
    return 1
}

first=$(curl -sf -X POST -d "" "$admin/admin/token" | json "['token']")
sign_in_pressed
timeout 20 gio open "quillstreak-focus-dev://auth?token=$first" || fail "gio open failed"
wait_for 20 stored "$first" || fail "the first token is not in the keyring"
app=$(ours)
[[ -n "$app" ]] || fail "no Inkfence runs after gio open"
echo "started through D-Bus and signed in"
token_in_cmdlines "$first" && fail "the token showed in an Inkfence command line"

second=$(curl -sf -X POST -d "" "$admin/admin/token" | json "['token']")
sign_in_pressed
timeout 20 gio open "quillstreak-focus-dev://auth?token=$second" || fail "the second gio open failed"
wait_for 10 stored "$second" || fail "the running Inkfence did not take the second address"
[[ "$(ours)" == "$app" ]] || fail "a second Inkfence was started"
token_in_cmdlines "$second" && fail "the token showed in an Inkfence command line"
echo "the running Inkfence took the second address"

import -window root "$ARTIFACTS/dbus-open.png" || true
kill -TERM "$app"
wait_for 10 sh -c "! kill -0 $app" || fail "SIGTERM did not end the app"
echo "ended by SIGTERM"
