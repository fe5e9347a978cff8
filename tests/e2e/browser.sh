#!/usr/bin/env bash
# Whole program, blocking websites in a real Chromium: Inkfence against the
# emulator with today's block on and the goal not reached, *.test sites
# served by a loopback server of the test and listed as blocked.
#  1. A headless Chromium with the Inkfence extension and the host manifest
#     Inkfence wrote into its profile, its own entry hidden and a web app's
#     entry naming its program first: the tabs open before the first scan
#     show the blocked page with the day's figures after a tick, exactly
#     those on blocked hosts; a blocked address opened later is sent away by
#     the extension itself, with no scan able to reach it.
#  2. A Chromium without the extension, in a fresh run of Inkfence: once it
#     has gone a few seconds without the extension linking, shown the help
#     page on adding it in that Chromium, left alone for its allowance, then
#     warned and quit whole.
# Runs inside desktop-session.sh, in a process namespace of its own: the
# Inkfence here quits every Chromium it can see. Needs INKFENCE, EMULATOR,
# HOST (the native host), EXTENSION (the built extension) and ARTIFACTS.
set -euo pipefail

source "$(dirname "$0")/common.sh"

need_own_processes

here=$(cd "$(dirname "$0")" && pwd)
devtools() { python3 "$here/devtools.py" "$@"; }
mkdir -p "$ARTIFACTS"
work=$(mktemp -d)
pids=()
trap 'kill -CONT "${pids[@]}" 2>/dev/null; kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

start_emulator "$EMULATOR"
curl -sf -X POST -d '{"words":120}' "$admin/admin/counts" >/dev/null

start_page_server

mkdir -p "$XDG_DATA_HOME/Inkfence"
cat >"$XDG_DATA_HOME/Inkfence/config.json" <<'JSON'
{"setupComplete": true, "blocking": {"alwaysOn": true}, "goal": 500, "blockedApps": [],
 "blockedDomains": ["facebook.test", "Video.Test"], "warningSeconds": 3}
JSON
export INKFENCE_SERVER=emulator INKFENCE_EMULATOR_FUNCTIONS=$functions INKFENCE_EMULATOR_STUDIO=$studio
blocked_page="${studio%/}/blocked.html?words=120&goal=500&site="

chromium=""
devtools_port=""
start_chromium() { # profile, then Chromium's own arguments
    local profile=$1; shift
    /usr/lib/chromium/chromium --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --user-data-dir="$profile" --remote-debugging-port=0 \
        --host-resolver-rules="MAP *.test 127.0.0.1" "$@" >"$work/chromium.log" 2>&1 &
    chromium=$!
    pids+=($chromium)
    wait_for 30 test -s "$profile/DevToolsActivePort" || { cat "$work/chromium.log" >&2; fail "Chromium did not start"; }
    devtools_port=$(head -n 1 "$profile/DevToolsActivePort")
    wait_for 10 devtools "$devtools_port" list || fail "Chromium's DevTools do not answer"
}
url_of() { devtools "$devtools_port" list | awk -F '\t' -v id="$1" '$1 == id {print $2}'; }
title_of() { devtools "$devtools_port" list | awk -F '\t' -v id="$1" '$1 == id {print $3}'; }
shows() { [[ "$(url_of "$1")" == "$2" ]]; }
loaded() { [[ "$(title_of "$1")" == page* ]]; }

# Neither another entry of Chromium's program, read first (a web app's
# shortcut, as Chromium makes them), nor the user's hiding Chromium's own
# entry makes Chromium something else.
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$XDG_DATA_HOME/applications/chrome-aaaabbbbccccddddeeeeffffgggghhhh-Default.desktop" <<'DESKTOP'
[Desktop Entry]
Type=Application
Name=Notes Web App
Exec=/usr/bin/chromium --profile-directory=Default --app-id=aaaabbbbccccddddeeeeffffgggghhhh
StartupWMClass=crx_aaaabbbbccccddddeeeeffffgggghhhh
DESKTOP
printf '[Desktop Entry]\nType=Application\nName=Chromium\nHidden=true\n' >"$XDG_DATA_HOME/applications/chromium.desktop"

start_inkfence app.log
sign_in_new
# Inkfence wrote the host manifest into Chromium's default profile folder.
profile=$XDG_CONFIG_HOME/chromium
[[ -s "$profile/NativeMessagingHosts/com.quillstreak.inkfence.json" ]] || fail "no host manifest in Chromium's profile"

# 1. Tabs opened while Inkfence cannot scan: the first scan is a tick's.
kill -STOP "$app"
start_chromium "$profile" --headless=new --load-extension="$EXTENSION" about:blank
# Kept out of incognito windows, the extension could not vouch for every tab.
devtools "$devtools_port" allow-incognito jedalebggbnacmnnkbibmpcihecophem || fail "Chromium refused Allow in Incognito"
declare -A site=(
    [$(page facebook.test)]=facebook.test
    [$(page www.facebook.test /feed?x=1)]=www.facebook.test
    [$(page FACEBOOK.TEST /upper)]=facebook.test # Chromium writes hosts in lower case
    [$(page m.video.test)]=m.video.test
    [$(page notfacebook.test)]=""
    [$(page facebook.test.allowed.test)]=""
    [$(page allowed.test /?next=http://facebook.test/)]=""
    [about:blank]=""
)
declare -A tab
for url in "${!site[@]}"; do
    tab[$url]=$(devtools "$devtools_port" open "$url") || fail "could not open $url"
done
declare -A before
for url in "${!site[@]}"; do
    [[ $url == about:blank ]] || wait_for 20 loaded "${tab[$url]}" || fail "$url did not load"
    before[$url]=$(url_of "${tab[$url]}")
done
kill -CONT "$app"
for url in "${!site[@]}"; do
    if [[ -n "${site[$url]}" ]]; then
        wait_for 20 shows "${tab[$url]}" "$blocked_page${site[$url]}" \
            || fail "$url shows $(url_of "${tab[$url]}"), not the blocked page"
    fi
done
for url in "${!site[@]}"; do
    [[ -n "${site[$url]}" ]] || [[ "$(url_of "${tab[$url]}")" == "${before[$url]}" ]] \
        || fail "$url is not blocked, yet shows $(url_of "${tab[$url]}")"
done
devtools "$devtools_port" screenshot "${tab[$(page facebook.test)]}" "$ARTIFACTS/browser-blocked-tab.png" || true
echo "after a tick exactly the tabs on blocked hosts show the blocked page with the day's figures"

# A blocked address opened later, with the host stopped so that no scan can
# reach the extension: only the extension's own watch on navigations can
# send it away, from the domains of the last scan (at most a tick old).
host=""
for candidate in $(pgrep -P "$chromium"); do
    [[ "$(readlink "/proc/$candidate/exe")" == "$(readlink -f "$HOST")" ]] && host=$candidate
done
[[ -n "$host" ]] || fail "Chromium runs no native host"
pids+=($host)
kill -STOP "$host"
later=$(devtools "$devtools_port" open "$(page later.facebook.test /new)")
wait_for 3 shows "$later" "${blocked_page}later.facebook.test" || fail "a newly opened blocked address stays: $(url_of "$later")"
kill -CONT "$host"
echo "a newly opened blocked address is sent away by the extension without a scan"

end_while_blocking "$app"
# In this namespace every Chromium process is this test's.
chromium_processes() {
    for exe in /proc/[0-9]*/exe; do
        [[ "$(readlink "$exe" 2>/dev/null)" == /usr/lib/chromium/chromium ]] && echo "${exe//[^0-9]/}"
    done
    return 0
}
none_left() { [[ -z "$(chromium_processes)" ]]; }
kill -TERM "$chromium"
wait "$chromium" 2>/dev/null || true
wait_for 20 none_left || fail "the first Chromium does not end"

# 2. A Chromium without the extension, on a profile of its own. Inkfence's
# help page opens as a tab in that very Chromium (its entry, hidden above,
# could not start it); with a window, unlike headless, a second start hands
# the address over. The allowance is shortened for the test.
plain=$work/plain-profile
start_chromium "$plain" about:blank
allowance=10
INKFENCE_BROWSER_ALLOWANCE_MS=$((allowance * 1000)) start_inkfence app-again.log
help_page="file://$XDG_DATA_HOME/Inkfence/help/org.chromium.Chromium.html"
help_shown() { devtools "$devtools_port" list | awk -F '\t' -v url="$help_page" '$2 == url {found = 1} END {exit !found}'; }
# Asked only after the time a starting browser's extension is given to link.
wait_for 45 help_shown || fail "Inkfence did not open its help page in Chromium"
# Inkfence writes the page when it asks: the grace time counts from then.
asked=$(stat -c %Y "${help_page#file://}")
panel_says "Chromium.* is blocked" && fail "Chromium was warned while it was being asked"
alive "$chromium" || fail "Chromium was quit while it was being asked"
echo "without the extension: shown how to add it"

wait_for $((allowance + 20)) panel_says "Chromium.* is blocked" || fail "Chromium was never warned"
warned=$(date +%s)
((warned - asked >= allowance - 1)) \
    || fail "Chromium was warned $((warned - asked)) s after it was asked, before its allowance was over"
import -window root "$ARTIFACTS/browser-permission-warning.png" || true
alive "$chromium" || fail "Chromium was quit before its countdown ended"
wait_for 20 none_left || fail "Chromium, or part of it, still runs after the warning: $(chromium_processes)"
echo "after the grace time: warned, then quit whole"

end_while_blocking "$app"
