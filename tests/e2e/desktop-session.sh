#!/usr/bin/env bash
# Runs a command inside a throw-away desktop: a fresh HOME, Xvfb on a free
# display, a private D-Bus session with an unlocked keyring, openbox and a
# system tray (trayer). Everything started here is stopped on the way out.
#
# Where the system allows it (root, or unprivileged user namespaces), the
# session also gets a process namespace of its own: an Inkfence under test
# then sees, and can end, only the processes of its own session, never those
# of a test running beside it. INKFENCE_SESSION_PROCESSES says which it got:
# "own" or "shared". INKFENCE_SESSION_TRAY=none leaves the tray out, for
# tests of a tray that comes after Inkfence, as at login.
#   desktop-session.sh COMMAND [ARGS...]
set -euo pipefail

if [[ -z "${INKFENCE_IN_SESSION:-}" ]]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
    export XDG_CACHE_HOME=$scratch/home/.cache XDG_RUNTIME_DIR=$scratch/runtime SESSION_SCRATCH=$scratch
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORM

    # --kill-child: whatever happens to this script, the namespace and all
    # in it go with it.
    own=(unshare --pid --fork --mount-proc --kill-child)
    if "${own[@]}" true 2>/dev/null; then
        export INKFENCE_SESSION_PROCESSES=own
    elif unshare --user --map-current-user "${own[@]:1}" true 2>/dev/null; then
        own=(unshare --user --map-current-user "${own[@]:1}")
        export INKFENCE_SESSION_PROCESSES=own
    else
        own=()
        export INKFENCE_SESSION_PROCESSES=shared
    fi
    set +e
    INKFENCE_IN_SESSION=display "${own[@]}" "$0" "$@"
    exit $?
fi

if [[ "$INKFENCE_IN_SESSION" == display ]]; then
    # The X server starts in the session's namespace too: it tells Inkfence
    # which process owns a window, by a number that must mean the same to both.
    scratch=$SESSION_SCRATCH
    # Waited for: the namespace's end would kill it before it removed its
    # socket from /tmp/.X11-unix.
    cleanup() { [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true; }
    trap cleanup EXIT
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
    # Not exec'd: as the namespace's first process this shell reaps the
    # orphans the session leaves behind.
    set +e
    INKFENCE_IN_SESSION=bus dbus-run-session -- "$0" "$@"
    exit $?
fi

# Inside the private bus.
printf 'inkfence' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
openbox >/dev/null 2>&1 &
openbox_pid=$!
if [[ "${INKFENCE_SESSION_TRAY:-}" == none ]]; then
    set +e
    "$@"
    status=$?
    kill "$openbox_pid" 2>/dev/null
    exit $status
fi
# The other tests meet the tray already there. trayer docks its panel with
# the window manager, so it starts once openbox has taken the screen.
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -c 'window id' >/dev/null && break
    sleep 0.05
done
source "$(dirname "$0")/tray.sh"
start_tray || { kill "$openbox_pid" 2>/dev/null; exit 1; }
set +e
"$@"
status=$?
kill "$trayer_pid" "$openbox_pid" 2>/dev/null
exit $status
