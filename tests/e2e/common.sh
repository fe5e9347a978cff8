# What the whole-program scripts share: failing, waiting, reading JSON, and
# the writing-service emulator on free loopback ports. Sourced; the script
# keeps its own $work folder and pids array, which start_emulator uses.

fail() { echo "FAIL: $*" >&2; exit 1; }

wait_for() { # seconds, command...
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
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

# How many requests the emulator has had.
requests() { curl -sf "$admin/admin/requests" | json ".__len__()"; }
asked_more_than() { (($(requests) > $1)); }
