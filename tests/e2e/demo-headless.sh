#!/usr/bin/env bash
# The README's demo as a newcomer runs it on a machine without a display: it
# must exit 0 and leave its screenshots. Runs on binaries already built.
# Needs BUILD (the build folder) and ARTIFACTS.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$ARTIFACTS" && mkdir -p "$ARTIFACTS"
env -u DISPLAY -u WAYLAND_DISPLAY INKFENCE_DEMO_BUILD="$BUILD" INKFENCE_DEMO_SHOTS="$ARTIFACTS" "$root/scripts/demo"
for shot in 0-setup-assistant-and-connected-notice.png 1-tray-while-blocking.png 2-menu.png \
    3-blocked-app-warning.png 4-blocked-app-quit.png 5-blocked-tab.png; do
    [[ -s "$ARTIFACTS/$shot" ]] || { echo "FAIL: the demo left no $shot" >&2; exit 1; }
done
echo "demo ran headless and saved its screenshots"
