#!/usr/bin/env bash
# Runs a command as an unprivileged user under a real `systemd --user`, as a
# desktop session has one: a private mount namespace in which
# /run/systemd/system exists (a tmpfs over /run/systemd, so that nothing of
# the host changes), a cgroup of its own delegated to that user, and a fresh
# HOME and 0700 XDG_RUNTIME_DIR. The command gets the manager's session bus.
# Needs root; runs inside desktop-session.sh, whose display it shares.
#   user-manager.sh COMMAND [ARGS...]
set -euo pipefail
: "${DISPLAY:?run inside desktop-session.sh}"
uid=65534

# Where no manager can be set up here the test is skipped (77), saying why;
# a test that fails under a manager that runs still fails.
skip() { echo "SKIP: $*" >&2; exit 77; }

if [[ -z "${INKFENCE_IN_NAMESPACE:-}" ]]; then
    [[ $(id -u) == 0 ]] || skip "a systemd user manager needs root to set up (a mount namespace, a delegated cgroup)"
    [[ -x /lib/systemd/systemd ]] || skip "systemd is not installed"
    unshare --mount true 2>/dev/null || skip "no mount namespace can be made here"
    INKFENCE_IN_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi

mount -t tmpfs -o mode=755 tmpfs /run/systemd || skip "no tmpfs can be mounted over /run/systemd"
mkdir -p /run/systemd/system

# A checkout in a folder the user may not enter (mktemp -d makes it 0700):
# in this namespace only, such a folder is covered by one that holds just
# the way on to the path, so that the user reaches the programs and scripts.
open_way() { # PATH
    local parent=/ part
    local -a parts
    IFS=/ read -ra parts <<<"${1#/}"
    for part in "${parts[@]}"; do
        [[ -n $part ]] || continue
        [[ -e $parent/$part ]] || return 0
        if [[ $parent != / ]] && (( (8#$(stat -c %a "$parent") & 1) == 0 )); then
            local hidden
            hidden=$(mktemp -d /run/systemd/hidden.XXXXXX)
            mount --bind "$parent" "$hidden"
            mount -t tmpfs -o mode=755 tmpfs "$parent"
            if [[ -d $hidden/$part ]]; then mkdir "$parent/$part"; else touch "$parent/$part"; fi
            mount --bind "$hidden/$part" "$parent/$part"
        fi
        parent=${parent%/}/$part
    done
}
for path in "$1" "${INKFENCE:-}" "${EMULATOR:-}" "${FIXTURE_APP:-}" "${UNIT:-}"; do
    [[ $path != /* ]] || open_way "$path"
done
# The cgroup v2 tree: beside the v1 controllers on a hybrid host, else the top.
tree=/sys/fs/cgroup/unified
[[ -e $tree/cgroup.procs ]] || tree=/sys/fs/cgroup
[[ $(stat -f -c %T "$tree") == cgroup2fs ]] || skip "no cgroup v2 tree to delegate a cgroup from"
# A run killed before its clean-up leaves its cgroup, empty once its
# processes are gone: those go (rmdir takes only empty ones). The name is
# never one a process number of a namespace could give again.
find "$tree" -maxdepth 1 -name 'inkfence-test-*' -type d -exec sh -c \
    'find "$1" -depth -type d -exec rmdir {} + 2>/dev/null' _ {} \; 2>/dev/null || true
cgroup=$tree/inkfence-test-$$-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')
mkdir "$cgroup" 2>/dev/null || skip "no cgroup can be made under $tree"
root=$(mktemp -d)
cleanup() {
    # Everything left in the cgroup goes, then the cgroup itself.
    echo $$ >"$tree/cgroup.procs"
    for _ in $(seq 50); do
        pids=$(find "$cgroup" -name cgroup.procs -exec cat {} + 2>/dev/null)
        [[ -z $pids ]] && break
        kill -9 $pids 2>/dev/null || true
        sleep 0.1
    done
    find "$cgroup" -depth -type d -exec rmdir {} + 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
chown -R "$uid:$uid" "$cgroup"
echo $$ >"$cgroup/cgroup.procs"
mkdir -p "$root/home" "$root/runtime"
chown "$uid:$uid" "$root" "$root/home" "$root/runtime"
chmod 700 "$root/runtime"

set +e
setpriv --reuid "$uid" --regid "$uid" --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" DISPLAY="$DISPLAY" \
    INKFENCE="${INKFENCE:-}" EMULATOR="${EMULATOR:-}" FIXTURE_APP="${FIXTURE_APP:-}" UNIT="${UNIT:-}" \
    ROUNDS="${ROUNDS:-}" bash -c '
        /lib/systemd/systemd --user >"$HOME/manager.log" 2>&1 &
        for _ in $(seq 100); do [[ -S $XDG_RUNTIME_DIR/systemd/private ]] && break; sleep 0.05; done
        systemctl --user start dbus.socket \
            || { cat "$HOME/manager.log" >&2; echo "SKIP: the user manager did not start" >&2; exit 77; }
        export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
        "$@"
        status=$?
        systemctl --user exit 2>/dev/null
        exit $status' user-manager "$@"
