#!/bin/sh
# Runs a command against a throwaway gnome-keyring: its own session bus, and
# HOME and the XDG folders in a fresh temporary folder, so the user's keyring
# is never touched. Whatever this starts is gone when it returns.
set -eu

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# With a display, gnome-keyring would put up prompts and wait on them.
unset DISPLAY WAYLAND_DISPLAY
# Tells the test it may wipe items: this keyring is ours.
export INKFENCE_PRIVATE_KEYRING=1

dbus-run-session -- sh -c '
    # A password on stdin creates the login keyring unlocked, so nothing prompts.
    printf inkfence | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
    keyring=$!
    # Ready once it owns the Secret Service name; a call before that would
    # start a second daemon through bus activation.
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            echo "with-keyring.sh: gnome-keyring did not come up" >&2
            kill "$keyring" 2>/dev/null
            exit 1
        fi
        sleep 0.1
    done
    status=0
    "$@" || status=$?
    kill "$keyring" 2>/dev/null
    wait "$keyring" 2>/dev/null || true
    exit "$status"
' sh "$@"
