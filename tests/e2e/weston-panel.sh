#!/usr/bin/env bash
# Whole program in a Wayland session with XWayland (headless Weston): given
# no platform, Inkfence runs on XWayland, and a blocked app's warning panel
# is shown where it belongs, the card's right edge 16 px from the screen's
# and its top 8 px below the screen's top, drawn there by Weston.
# Runs inside weston-session.sh. Needs INKFENCE, FIXTURE_APP and ARTIFACTS.
set -euo pipefail

source "$(dirname "$0")/common.sh"

mkdir -p "$ARTIFACTS"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

# Signed out, Always on and the goal not met: blocking. A long countdown
# keeps the panel up while it is looked at.
install_distraction 60

# Weston's screenshot, into $1.
screenshot() {
    mkdir -p "$work/shots" && rm -f "$work/shots"/*.png
    (cd "$work/shots" && timeout 20 weston-screenshooter) || return 1
    mv "$work/shots"/*.png "$1"
}

export INKFENCE_SERVER=emulator INKFENCE_EMULATOR_FUNCTIONS=http://127.0.0.1:9/quillstreak-dev/us-central1 \
    INKFENCE_EMULATOR_STUDIO=http://127.0.0.1:9
"$INKFENCE" >"$work/app.log" 2>&1 &
pids+=($!)

"$distraction" --window Distraction --report "$work/app" &
pids+=($!)
wait_for 30 panel_says "Distraction is blocked" || { cat "$work/app.log" >&2; fail "no warning panel on XWayland for the blocked app"; }
echo "the panel is an X window, on XWayland"

geometry=$(xwininfo -name "Distraction is blocked")
field() { sed -n "s/^ *$1: *\(-\{0,1\}[0-9]*\).*/\1/p" <<<"$geometry"; }
x=$(field "Absolute upper-left X") y=$(field "Absolute upper-left Y") w=$(field Width) h=$(field Height)
screen_w=$(xwininfo -root | sed -n 's/^ *Width: *//p')
# With a compositor (Weston's window manager is one) the card has 24 px of
# shadow room around it; without, none.
placed=
for margin in 24 0; do
    ((x + w - margin == screen_w - 16 && y + margin == 8)) && { placed=$margin; break; }
done
[[ -n "$placed" ]] || fail "the panel is at ${x},${y} ${w}x${h} on a screen ${screen_w} wide: not at its place"
echo "the card is at its place (window ${x},${y} ${w}x${h}, margin $placed)"

sleep 1 # the card's first frame reaches Weston
screenshot "$ARTIFACTS/weston-panel.png" || fail "Weston's screenshooter gave no picture"
# Weston draws the card where X put it: its picture there is the X window's
# own picture of the card (the shadow room around it is left out).
window=$(sed -n 's/.*Window id: \(0x[0-9a-fA-F]*\).*/\1/p' <<<"$geometry")
import -window "$window" "$work/x-panel.png"
inner_w=$((w - 2 * placed - 8)) inner_h=$((h - 2 * placed - 8))
# X gives only the window's part on the screen: its top is above the screen.
convert "$work/x-panel.png" -crop "${inner_w}x${inner_h}+$((x + placed + 4 - (x > 0 ? x : 0)))+$((y + placed + 4 - (y > 0 ? y : 0)))" \
    +repage "$work/x-card.png"
convert "$ARTIFACTS/weston-panel.png" -crop "${inner_w}x${inner_h}+$((x + placed + 4))+$((y + placed + 4))" +repage \
    "$work/weston-card.png"
# compare prints how many pixels differ on stderr, and exits 1 when any do.
differ=$(compare -metric AE -fuzz 10% "$work/x-card.png" "$work/weston-card.png" null: 2>&1 || true)
[[ "$differ" =~ ^[0-9]+$ ]] || fail "the pictures could not be compared: $differ"
((differ * 50 < inner_w * inner_h)) \
    || fail "Weston's picture does not show the card at its place ($differ of $((inner_w * inner_h)) pixels differ)"
echo "Weston shows the card at its place ($differ of $((inner_w * inner_h)) pixels differ from the X window's)"
