#!/bin/sh
# Runs a command on its own session bus, with HOME and the XDG folders in a
# fresh temporary folder, so the user's keyring is never touched. The command
# starts the gnome-keyring it needs itself: the keyring must send its prompts
# to a prompter inside the test, whose bus name exists only once the test
# runs. Whatever this starts is gone when it returns.
set -eu

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No prompt may reach a screen, and nothing may wait on one.
unset DISPLAY WAYLAND_DISPLAY
# Tells the test that this bus is its own: it may start a keyring on it and
# wipe items there.
export INKFENCE_PRIVATE_KEYRING=1

# gnome-keyring-daemon leaves when the bus does.
dbus-run-session -- "$@"
