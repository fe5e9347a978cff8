#!/usr/bin/env bash
# Runs a command inside a throw-away desktop: a fresh HOME, Xvfb on a free
# display, a private D-Bus session with an unlocked keyring, openbox and a
# system tray (trayer). Everything started here is stopped on the way out.
#   desktop-session.sh COMMAND [ARGS...]
set -euo pipefail

if [[ -z "${INKFENCE_IN_SESSION:-}" ]]; then
    scratch=$(mktemp -d)
    cleanup() {
        [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
        rm -rf "$scratch"
    }
    trap cleanup EXIT
    export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
    export XDG_CACHE_HOME=$scratch/home/.cache XDG_RUNTIME_DIR=$scratch/runtime
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORM

    exec 3<> <(:)
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    display=""
    for _ in $(seq 100); do
        read -r -t 0.1 display <&3 || true
        [[ -n "$display" ]] && break
    done
    [[ -n "$display" ]] || { echo "Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
    export DISPLAY=:$display
    INKFENCE_IN_SESSION=1 dbus-run-session -- "$0" "$@"
    exit $?
fi

# Inside the private bus.
printf 'inkfence' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
openbox >/dev/null 2>&1 &
openbox_pid=$!
# The tray host must be up before anything asks for a tray icon.
trayer --edge top --align right --widthtype request --height 32 --SetDockType true --SetPartialStrut true --transparent false \
    --tint 0xdddddd >/dev/null 2>&1 &
trayer_pid=$!
for _ in $(seq 100); do
    # grep -c reads to the end: an early exit would SIGPIPE xwininfo.
    xwininfo -root -tree 2>/dev/null | grep -c '"panel"' >/dev/null && break
    sleep 0.05
done
set +e
"$@"
status=$?
kill "$trayer_pid" "$openbox_pid" 2>/dev/null
exit $status
