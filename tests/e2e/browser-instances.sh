#!/usr/bin/env bash
# Whole program, every browser instance and profile read or closed: Inkfence
# blocking *.test sites with the unread browser's allowance shortened
# (INKFENCE_BROWSER_ALLOWANCE_MS), real Chromium and Firefox windows on the
# test's X server. The blocked page is served by the test's page server, so
# that its log tells which tab was sent there, in any browser.
#  1. Chromium A with the extension: a blocked tab in its profile, and one in
#     a second profile (the extension linked apart there), are sent away.
#  2. Chromium B on a data folder of its own, without the extension: shown
#     the help page in B itself; Inkfence started again meanwhile gives no
#     new allowance; B is warned and quit, A stays with its tabs sent away.
#  3. A Guest window in A, which no extension reads: A is warned and quit.
#  4. Firefox F with the extension and Firefox G on a profile of its own
#     without: G is warned and quit, F stays and its blocked tab is sent away.
# Runs inside desktop-session.sh, in a process namespace of its own. Needs
# INKFENCE, EMULATOR, HOST, EXTENSION and ARTIFACTS.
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
# The blocked page of a site was asked for: some tab was sent away from it.
sent_away() { grep -qF "/blocked.html?words=120&goal=500&site=$1" "$work/pages.log"; }

mkdir -p "$XDG_DATA_HOME/Inkfence"
cat >"$XDG_DATA_HOME/Inkfence/config.json" <<'JSON'
{"setupComplete": true, "blocking": {"alwaysOn": true}, "goal": 500, "blockedApps": [],
 "blockedDomains": ["facebook.test"], "warningSeconds": 2}
JSON
allowance=10
export INKFENCE_SERVER=emulator INKFENCE_EMULATOR_FUNCTIONS=$functions
export INKFENCE_EMULATOR_STUDIO=http://127.0.0.1:$port INKFENCE_BROWSER_ALLOWANCE_MS=$((allowance * 1000))

start_inkfence app.log
sign_in_new

chromium_flags=(--no-sandbox --disable-gpu --no-first-run --disable-background-networking --disable-component-update
    --disable-sync --host-resolver-rules="MAP *.test 127.0.0.1")
start_chromium() { # variable for its pid, profile folder, then Chromium's own arguments
    local -n started=$1
    local profile=$2
    shift 2
    /usr/lib/chromium/chromium "${chromium_flags[@]}" --user-data-dir="$profile" --remote-debugging-port=0 "$@" \
        >>"$work/chromium.log" 2>&1 &
    started=$!
    pids+=($started)
    wait_for 30 test -s "$profile/DevToolsActivePort" || { cat "$work/chromium.log" >&2; fail "Chromium did not start"; }
}
port_of() { head -n 1 "$1/DevToolsActivePort"; }
# A second start on a running Chromium's data folder hands its arguments
# over and leaves.
to_chromium() { /usr/lib/chromium/chromium "${chromium_flags[@]}" "$@" >>"$work/chromium.log" 2>&1; }
tab_on() { devtools "$1" list | awk -F '\t' -v url="$2" '$2 == url {print $1; exit}'; }
# A warning on the screen now (the panel stays after one, unmapped).
# (The browser by its installed entry's name: "Chromium Web Browser".)
warned() { shown "$1.* is blocked"; }
not_warned() { ! warned "$1"; }
extension_id=jedalebggbnacmnnkbibmpcihecophem
# For a failure's report: the windows Inkfence counts from.
browser_windows() {
    local w
    for w in $(xprop -root _NET_CLIENT_LIST | sed 's/.*# //; s/,//g'); do
        echo "window $w: $(xprop -id "$w" _NET_WM_PID WM_WINDOW_ROLE _NET_WM_NAME 2>/dev/null | paste -sd ' ')" >&2
    done
}

# 1. Chromium A, two profiles, each with the extension. A data folder of
# its own finds the host where the package's system manifest would be
# found by any: in that folder.
a_profile=$work/chromium-a
mkdir -p "$a_profile"
cp -r "$XDG_CONFIG_HOME/chromium/NativeMessagingHosts" "$a_profile/" || fail "Inkfence wrote no host manifest for Chromium"
# Kept out of incognito windows, an extension could not vouch for every
# tab, and A would be closed at once: it is let in, in both profiles, as
# the help page tells a user to, while Inkfence is stopped.
kill -STOP "$app"
start_chromium a "$a_profile" --load-extension="$EXTENSION" about:blank
a_port=$(port_of "$a_profile")
devtools "$a_port" allow-incognito "$extension_id" || fail "Chromium refused Allow in Incognito"
# Chromium opens no chrome:// page from a command line; DevTools can.
to_chromium --user-data-dir="$a_profile" --profile-directory=Other "$(page other.allowed.test)"
other_page=""
find_other_page() { other_page=$(tab_on "$a_port" "$(page other.allowed.test)"); [[ -n $other_page ]]; }
wait_for 20 find_other_page || fail "no window of A's second profile"
devtools "$a_port" navigate "$other_page" chrome://extensions/
devtools "$a_port" allow-incognito "$extension_id" "$other_page" || fail "A's second profile refused Allow in Incognito"
kill -CONT "$app"
devtools "$a_port" open "$(page a.facebook.test)" >/dev/null
wait_for 20 sent_away a.facebook.test || fail "A's blocked tab was not sent away"
to_chromium --user-data-dir="$a_profile" --profile-directory=Other "$(page other.facebook.test)"
wait_for 20 sent_away other.facebook.test || fail "the blocked tab of A's second profile was not sent away"
echo "A: a blocked tab in each of its two profiles sent away"

# 2. Chromium B on its own data folder, no extension.
b_profile=$work/chromium-b
start_chromium b "$b_profile" "$(page b.facebook.test)"
b_port=$(port_of "$b_profile")
help_page="file://$XDG_DATA_HOME/Inkfence/help/org.chromium.Chromium.html"
help_in_b() { [[ -n "$(tab_on "$b_port" "$help_page")" ]]; }
wait_for $((allowance + 20)) help_in_b || fail "Inkfence did not open its help page in B"
asked=$SECONDS
warned Chromium && fail "Chromium was warned while B was being asked"
# Started again halfway through the allowance: the time asked is kept.
sleep $((allowance / 2))
end_while_blocking "$app"
start_inkfence app-again.log
wait_for $((allowance + 10)) warned Chromium || fail "B was never warned"
((SECONDS - asked < 2 * allowance)) \
    || fail "B was warned $((SECONDS - asked)) s after it was asked: the restart gave it a new allowance"
import -window root "$ARTIFACTS/browser-instances-b-warned.png" || true
wait_for 20 ended "$b" || fail "B still runs after its warning"
alive "$a" || fail "A was quit with B"
sent_away b.facebook.test && fail "B's tab went to the blocked page: nothing read it"
[[ -z "$(tab_on "$a_port" "$(page a.facebook.test)")" ]] || fail "A's blocked tab came back"
echo "B: asked in itself, warned and quit at its allowance despite a restart; A stays"

# 3. A Guest window in A.
wait_for 10 not_warned Chromium || fail "B's warning is still up"
to_chromium --user-data-dir="$a_profile" --guest "$(page guest.facebook.test)"
wait_for $((2 * allowance + 20)) warned Chromium \
    || { browser_windows; fail "A with a Guest window was never warned"; }
wait_for 20 ended "$a" || fail "A still runs with its Guest window"
echo "A with a Guest window: warned and quit"

# 4. Firefox F with the extension, Firefox G without.
firefox_profile() { # folder, with the extension or not
    mkdir -p "$1/extensions"
    cat >"$1/user.js" <<'PREFS'
user_pref("xpinstall.signatures.required", false);
user_pref("extensions.autoDisableScopes", 0);
user_pref("extensions.update.enabled", false);
user_pref("network.dns.forceResolve", "127.0.0.1");
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("app.update.disabledForTesting", true);
user_pref("browser.startup.homepage_override.mstone", "ignore");
PREFS
    if [[ $2 == with ]]; then
        printf '%s' "$EXTENSION" >"$1/extensions/inkfence@quillstreak.com"
        printf '{"inkfence@quillstreak.com": {"permissions": ["internal:privateBrowsingAllowed"], "origins": []}}' \
            >"$1/extension-preferences.json"
    fi
}
f_profile=$work/firefox-f
g_profile=$work/firefox-g
firefox_profile "$f_profile" with
firefox_profile "$g_profile" without
firefox-esr --profile "$f_profile" "$(page f.facebook.test)" >>"$work/firefox.log" 2>&1 &
f=$!
pids+=($f)
wait_for 60 sent_away f.facebook.test || { cat "$work/firefox.log" >&2; fail "F's blocked tab was not sent away"; }
firefox-esr --profile "$g_profile" --no-remote "$(page g.facebook.test)" >>"$work/firefox.log" 2>&1 &
g=$!
pids+=($g)
wait_for $((2 * allowance + 30)) warned Firefox || fail "G was never warned"
import -window root "$ARTIFACTS/browser-instances-g-warned.png" || true
wait_for 20 ended "$g" || fail "G still runs after its warning"
alive "$f" || fail "F was quit with G"
sent_away g.facebook.test && fail "G's tab went to the blocked page: nothing read it"
echo "G: warned and quit; F stays, its blocked tab sent away"

end_while_blocking "$app"
