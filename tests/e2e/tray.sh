# Sourced. start_tray starts the test desktop's tray, trayer, and waits for
# its panel. On a loaded machine (ctest -j) trayer can take seconds to map
# it, and now and then it never does: it is started again, up to three
# times, and what it said is shown if it never comes. Sets trayer_pid;
# returns 1 when no panel came. Needs DISPLAY and SESSION_SCRATCH.
start_tray() {
    local attempt log=$SESSION_SCRATCH/trayer.log
    for attempt in 1 2 3; do
        trayer --edge top --align right --widthtype request --height 32 --SetDockType true --SetPartialStrut true \
            --transparent false --tint 0xdddddd >"$log" 2>&1 &
        trayer_pid=$!
        for _ in $(seq 300); do
            # grep -c reads to the end: an early exit would SIGPIPE xwininfo.
            xwininfo -root -tree 2>/dev/null | grep -c '"panel"' >/dev/null && return 0
            # A trayer that has ended will not map anything: start the next one now.
            kill -0 "$trayer_pid" 2>/dev/null || break
            sleep 0.05
        done
        echo "trayer's panel did not come (try $attempt): $(tail -n 3 "$log" | tr '\n' ' ')" >&2
        # Under set -e: a trayer already gone, or the status of the one
        # killed, must not end the caller here.
        kill "$trayer_pid" 2>/dev/null || true
        wait "$trayer_pid" 2>/dev/null || true
    done
    echo "the session's tray (trayer) did not come up in three tries of 15 s" >&2
    cat "$log" >&2
    return 1
}
