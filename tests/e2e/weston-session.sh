#!/usr/bin/env bash
# Runs a command inside a throw-away Wayland session: a fresh HOME, a private
# D-Bus session, and a headless Weston with XWayland, as a Wayland desktop
# with XWayland looks to Inkfence (WAYLAND_DISPLAY, DISPLAY and
# XDG_SESSION_TYPE=wayland set). Weston's screenshooter is open to the
# command (--debug): `weston-screenshooter` saves the output into the
# current folder. Everything started here is stopped on the way out.
#   weston-session.sh COMMAND [ARGS...]
set -euo pipefail

if [[ -z "${INKFENCE_IN_SESSION:-}" ]]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
    export XDG_CACHE_HOME=$scratch/home/.cache XDG_RUNTIME_DIR=$scratch/runtime SESSION_SCRATCH=$scratch
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY DISPLAY QT_QPA_PLATFORM
    set +e
    INKFENCE_IN_SESSION=bus dbus-run-session -- "$0" "$@"
    exit $?
fi

scratch=$SESSION_SCRATCH
cleanup() { [[ -n "${weston_pid:-}" ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null || true; }
trap cleanup EXIT
# Without Weston's own top bar: it sits in a layer above every X window, and
# X clients are not told to keep off it (no _NET_WORKAREA), which desktops
# that have a bar do tell them.
printf '[shell]\npanel-position=none\n' >"$scratch/weston.ini"
weston --backend=headless-backend.so --use-pixman --xwayland --width=1280 --height=800 --socket=wayland-inkfence \
    --idle-time=0 --debug --config="$scratch/weston.ini" --log="$scratch/weston.log" >/dev/null 2>&1 &
weston_pid=$!
# Weston names the X display it listens on in its log; XWayland itself
# starts with the first X client.
display=""
for _ in $(seq 600); do
    # The log may not exist yet: under set -e a failed read would end the session.
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$scratch/weston.log" 2>/dev/null | tail -n 1) || true
    [[ -n "$display" && -S "$XDG_RUNTIME_DIR/wayland-inkfence" ]] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.05
done
[[ -n "$display" ]] || { echo "Weston did not start with XWayland" >&2; cat "$scratch/weston.log" >&2; exit 1; }
export WAYLAND_DISPLAY=wayland-inkfence DISPLAY=$display XDG_SESSION_TYPE=wayland
up=
for _ in $(seq 600); do
    xwininfo -root >/dev/null 2>&1 && { up=1; break; }
    sleep 0.05
done
[[ -n "$up" ]] || { echo "XWayland did not come up in 30 s" >&2; cat "$scratch/weston.log" >&2; exit 1; }
set +e
"$@"
